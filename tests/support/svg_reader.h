/*
 * Scans the text once from left to right, jumping from one '<' to the next, and appends each
 * opening tag to a flat list, while a stack of list indices tracks the nesting. The first problem
 * ends the scan and is returned beside the elements gathered so far, so check error before relying
 * on elements.
 */
#pragma once

#include <cctype>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

// Just enough XML to read the viewer's pictures back: elements with their attributes and
// text, in document order, and a check that every tag is closed in order.

namespace viewer_test {

struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string text;
  int depth = 0;

  std::string Attribute(const std::string &key) const {
    const auto found = attributes.find(key);
    return found == attributes.end() ? std::string() : found->second;
  }
  // A missing attribute reads as 0, just like a written "0", and trailing text is ignored, so
  // "12px" gives 12.
  double Number(const std::string &key) const { return std::atof(Attribute(key).c_str()); }
};

struct Document {
  std::vector<Element> elements;
  std::string error;  // empty when the document is well formed

  // The pointers lead into elements, so they hold only while this Document lives and its list is
  // unchanged. The class attribute must match as a whole: "a" does not find "a b".
  std::vector<const Element *> All(const std::string &name, const std::string &css_class) const {
    std::vector<const Element *> found;
    for (const Element &e : elements)
      if (e.name == name && e.Attribute("class") == css_class) found.push_back(&e);
    return found;
  }
};

inline Document ReadSvg(const std::string &text) {
  Document doc;
  // Indices rather than pointers, because appending to elements may move them.
  std::vector<std::size_t> open;  // indices of the elements not yet closed
  std::size_t at = 0;
  int roots = 0;
  const auto fail = [&doc](const std::string &why) {
    doc.error = why;
    return doc;
  };
  if (text.compare(0, 5, "<?xml") == 0) {
    at = text.find("?>");
    if (at == std::string::npos) return fail("unfinished prolog");
    at += 2;
  }
  while (true) {
    const std::size_t tag = text.find('<', at);
    const std::string between =
        text.substr(at, tag == std::string::npos ? std::string::npos : tag - at);
    if (!open.empty()) {
      // Text around a child is joined in its parent: <a>x<b>y</b>z</a> gives a "xz" and b "y".
      doc.elements[open.back()].text += between;
    } else if (between.find_first_not_of(" \n\t\r") != std::string::npos) {
      return fail("text outside the root");
    }
    if (tag == std::string::npos) break;
    const std::size_t end = text.find('>', tag);
    if (end == std::string::npos) return fail("unfinished tag");
    std::string inside = text.substr(tag + 1, end - tag - 1);
    at = end + 1;
    if (!inside.empty() && inside[0] == '/') {
      if (open.empty() || doc.elements[open.back()].name != inside.substr(1))
        return fail("stray closing tag " + inside);
      open.pop_back();
      continue;
    }
    const bool empty = !inside.empty() && inside.back() == '/';
    if (empty) inside.pop_back();
    Element element;
    std::size_t i = 0;
    while (i < inside.size() && !std::isspace(static_cast<unsigned char>(inside[i]))) ++i;
    element.name = inside.substr(0, i);
    if (element.name.empty()) return fail("tag without a name");
    while (true) {
      while (i < inside.size() && std::isspace(static_cast<unsigned char>(inside[i]))) ++i;
      if (i == inside.size()) break;
      // For g id="a", i is 2, equals 4 and close 7, so the value is the one character at 6 and i
      // moves on to 8, the end.
      const std::size_t equals = inside.find("=\"", i);
      if (equals == std::string::npos) return fail("bad attribute in " + element.name);
      const std::size_t close = inside.find('"', equals + 2);
      if (close == std::string::npos) return fail("unquoted attribute in " + element.name);
      const std::string key = inside.substr(i, equals - i);
      if (element.attributes.count(key)) return fail("repeated attribute " + key);
      element.attributes[key] = inside.substr(equals + 2, close - equals - 2);
      i = close + 1;
    }
    element.depth = static_cast<int>(open.size());
    if (open.empty()) ++roots;
    doc.elements.push_back(element);
    // A self-closed element has no closing tag to pop it, so text after it goes to its parent.
    if (!empty) open.push_back(doc.elements.size() - 1);
  }
  if (!open.empty()) return fail("unclosed " + doc.elements[open.back()].name);
  // A second root is noticed only here, as is a text without tags.
  if (roots != 1 || doc.elements.empty() || doc.elements[0].name != "svg")
    return fail("not one svg root");
  return doc;
}

}  // namespace viewer_test
