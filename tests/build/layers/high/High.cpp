/*
 * Defines High() as one above Low(), which makes it 2.
 */
#include "High.h"
int High() { return Low() + 1; }
