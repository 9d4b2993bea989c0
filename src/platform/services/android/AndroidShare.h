#pragma once
// The Android share sheet over JNI: a plain-text ACTION_SEND intent with a subject and a body,
// wrapped in the system chooser with a title and started from the current activity. The sheet
// takes the window's focus while it is open; the activity's focus changes reach the engine through
// the window layer, as every focus change does.
//
// Built wherever <jni.h> is found (on a phone, and on desktop machines against the JDK's header so
// the unit is compiled and tested everywhere).

#include <jni.h>

#include <functional>
#include <string>

#include "platform/services/Services.h"

class AndroidShare : public ShareService {
  public:
    // The engine's Android player class, whose static field "currentActivity" holds the activity.
    static constexpr const char* kPlayerClass = "org/zorvane/game/ZorvanePlayer";

    // `env` gives the main thread's JNI environment, or nullptr when there is none (then no sheet
    // can open).
    explicit AndroidShare(std::function<JNIEnv*()> env, std::string player_class = kPlayerClass);

    bool available() const override;
    void share_text(const std::string& subject, const std::string& body,
                    const std::string& chooser_title) override;

  private:
    std::function<JNIEnv*()> env_;
    std::string player_class_;
};
