// Script commands that need the window (screenshots).
#include "Script.h"

void register_desktop_script_commands() {}
