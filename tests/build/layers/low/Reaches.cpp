/*
 * Defines Reaches() as High() plus Low(), 2 + 1 = 3.
 */
#include "Low.h"
#include "high/High.h"
int Reaches() { return High() + Low(); }
