#pragma once

// A when A > B, else B: equal or unordered arguments give the second.
double MaxOf(double A, double B);
