#pragma once

// Number writers for the compact say messages. They write backwards: the last character
// lands at str, the others before it; no terminator is written. Each returns the number
// of characters written.

int put_int(char *str, int num);

// fnum with `precision` decimals, rounded half away from zero; "0.x" for |fnum| < 1.
int put_float(char *str, float fnum, int precision);
