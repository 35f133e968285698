// The physical constants and the few formulas that more than one part of
// the program uses, each written once.
#pragma once

namespace kolvar::physics {

constexpr double kPi = 3.141592653589793;
constexpr double kMu0 = 1.2566370614359173e-06;  // H/m
// DC volts behind the rectifier per volt of AC mains.
constexpr double kRectified = 1.348;
// Temperature coefficient of copper's resistance, per °C from 20 °C.
constexpr double kCopperTempCoef = 0.00428;
// Resistivity of copper at 20 °C, Ω·mm²/m.
constexpr double kCopperResistivity = 0.0175;
// The window fill may exceed its limit ko by this much before it counts
// as overfilled (and is marked red).
constexpr double kFillMargin = 0.0005;

// Cooling surface of a wound toroid of outer diameter D and height H (mm),
// in cm²: π·(D²/2 + D·H) / 100, both end faces and the outside.
constexpr double CoolingSurface(double D, double H) { return kPi * (D * D / 2 + D * H) / 100; }

}  // namespace kolvar::physics
