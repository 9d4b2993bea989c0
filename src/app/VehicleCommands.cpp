// Script commands of the vehicle package: the autopilot and driving by hand.
#include "Script.h"

void register_vehicle_script_commands() {}
