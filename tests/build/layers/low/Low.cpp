/*
 * Defines Low() as the constant 1 that High() builds on.
 */
#include "Low.h"
int Low() { return 1; }
