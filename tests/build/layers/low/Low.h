/*
 * Declares Low(), which both High() and Reaches() call.
 */
#pragma once
int Low();
