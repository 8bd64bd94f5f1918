#pragma once

// The top and bottom of a candle body. They give what MaxOf and MinOf give:
// an equal (or unordered) pair yields the second argument.
double BodyTop(double Open, double Close);
double BodyBottom(double Open, double Close);
