#pragma once

#include <cstring>
#include <memory>
#include <string>

// Text in a heap block of exactly its size, so that the sanitizer sees any read past
// the terminating NUL.
class ExactText {
 public:
  explicit ExactText(const std::string &text)
      : size_(text.size()), data_(new char[text.size() + 1]) {
    std::memcpy(data_.get(), text.c_str(), text.size() + 1);
  }
  // The first length characters only.
  ExactText(const std::string &text, std::size_t length) : ExactText(text.substr(0, length)) {}

  const char *begin() const { return data_.get(); }
  const char *end() const { return data_.get() + size_; }
  // For parsers that work on the text in place.
  char *data() { return data_.get(); }

 private:
  std::size_t size_;
  std::unique_ptr<char[]> data_;
};
