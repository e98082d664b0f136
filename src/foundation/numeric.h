#pragma once

// Rounding and the geometric series behind every decaying speed.

// Nearest integer, halves away from zero; out-of-range values saturate and NaN gives 0.
int closest_int(float x);

// One more, held at int's largest value: a count or score that a damaged message set there
// must not overflow when counted on.
void count_up(int &count);

// base to the n-th power by repeated multiplication; negative n gives the reciprocal. Beyond
// a hundred factors either way it is taken in closed form: bounded work whatever n is.
float Exp(float base, int n);

// Sum of the first n terms of first_term * r^k.
float SumGeomSeries(float first_term, float r, int n);

// The (real) number of terms after which the series reaches sum; -1 when it never does.
float SolveForLengthGeomSeries(float first_term, float r, float sum);

// The first term of an n-term series with ratio r that sums to sum.
float SolveForFirstTermGeomSeries(float r, int n, float sum);
