#pragma once

// A class that keeps all its live objects in one list, in construction order, through
// static First/Last and per-object Prev/Next pointers.

template <typename T>
void append_instance(T *node, T *&first, T *&last) {
  node->Prev = last;
  node->Next = nullptr;
  (last ? last->Next : first) = node;
  last = node;
}

template <typename T>
void remove_instance(T *node, T *&first, T *&last) {
  (node->Prev ? node->Prev->Next : first) = node->Next;
  (node->Next ? node->Next->Prev : last) = node->Prev;
}
