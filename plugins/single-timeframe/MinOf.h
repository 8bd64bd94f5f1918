#pragma once

// A when B > A, else B: equal or unordered arguments give the second.
double MinOf(double A, double B);
