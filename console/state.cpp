/*
 * Holds the one console record, which starts from its members' default values.
 */
#include "state.h"

ConsoleState console_state;
