/*
 * Declares High() and passes Low()'s declaration on to its includers.
 */
#pragma once
#include "low/Low.h"
int High();
