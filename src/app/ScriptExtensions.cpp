// Script commands and readers that other parts of the program add to the automation language.
#include "Script.h"

void register_vehicle_script_commands();
void register_desktop_script_commands();
void register_service_script_commands();
void register_process_script_commands();
void register_audio_script_commands();

void register_script_extensions() {
    static bool done = false;
    if (done) return;
    done = true;
    register_vehicle_script_commands();
    register_desktop_script_commands();
    register_service_script_commands();
    register_process_script_commands();
    register_audio_script_commands();
}
