/*
 * Defines Deep() by returning High()'s result unchanged, which is 2.
 */
#include "Deep.h"
int Deep() { return High(); }
