/*
 * Opens the system share sheet by making, through JNI, the calls Java code would make: build an
 * intent, fill it, wrap it in a chooser and start that from the current activity. One Call object
 * lives through the whole share; it collects the local references and checks each step, so
 * share_text can return at the first failure without cleaning up by hand. The focus is not
 * reported from here, as the window layer does that.
 */
#include "AndroidShare.h"

#include <utility>
#include <vector>

#include "platform/log/Log.h"

namespace {

// Local references made during one share, deleted together at the end. Each JNI step is checked:
// a pending Java exception or a missing class, field or method ends the share with a log line.
class Call {
  public:
    explicit Call(JNIEnv* env) : env_(env) {}
    // Runs on every return from share_text. Local references otherwise last until the native code
    // returns to Java or its thread detaches, so repeated shares would fill the reference table.
    ~Call() {
        for (auto it = refs_.rbegin(); it != refs_.rend(); ++it) env_->DeleteLocalRef(*it);
    }
    // A copy would delete the same references a second time.
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    // Passes the reference through unchanged, so a JNI call can be wrapped in place. It makes no
    // JNI call itself and therefore may run before ok has looked for a pending exception. Null is
    // not stored.
    template <typename T>
    T keep(T ref) {
        if (ref) refs_.push_back(ref);
        return ref;
    }
    // False (with a log line, the exception cleared) when the last step failed.
    bool ok(bool got, const char* step) {
        // The exception is looked for first, whatever `got` says: with one pending, most JNI calls
        // are not allowed, so it must be cleared before anything else runs. A failed class, field
        // or method lookup also raises one and ends here. The branch below is for a null without
        // an exception, such as an unset currentActivity.
        if (env_->ExceptionCheck()) {
            env_->ExceptionClear();
            logging::warn("share: ", step, " raised a Java exception; no share sheet");
            return false;
        }
        if (!got) {
            logging::warn("share: ", step, " failed; no share sheet");
            return false;
        }
        return true;
    }
    JNIEnv* env() const { return env_; }

  private:
    JNIEnv* env_;
    std::vector<jobject> refs_;
};

// Reads a static String field of `cls`. The result belongs to `call` and must not be used after it
// is gone; null means the failure is already logged. The field ID is no reference, so it is not
// kept.
jobject static_string(Call& call, jclass cls, const char* name) {
    JNIEnv* env = call.env();
    jfieldID id = env->GetStaticFieldID(cls, name, "Ljava/lang/String;");
    if (!call.ok(id != nullptr, name)) return nullptr;
    jobject value = call.keep(env->GetStaticObjectField(cls, id));
    return call.ok(value != nullptr, name) ? value : nullptr;
}

}  // namespace

AndroidShare::AndroidShare(std::function<JNIEnv*()> env, std::string player_class)
    : env_(std::move(env)), player_class_(std::move(player_class)) {}

bool AndroidShare::available() const {
    return env_ && env_() != nullptr;
}

void AndroidShare::share_text(const std::string& subject, const std::string& body,
                              const std::string& chooser_title) {
    JNIEnv* env = env_ ? env_() : nullptr;
    if (!env) {
        logging::warn("share: no JNI environment; no share sheet");
        return;
    }
    Call call(env);
    constexpr const char* kIntent = "android/content/Intent";
    constexpr const char* kIntentSig = "Landroid/content/Intent;";

    // 1. new Intent()
    jclass intent_class = call.keep(env->FindClass(kIntent));
    if (!call.ok(intent_class != nullptr, "android.content.Intent")) return;
    jmethodID init = env->GetMethodID(intent_class, "<init>", "()V");
    if (!call.ok(init != nullptr, "Intent()")) return;
    jobject intent = call.keep(env->NewObjectA(intent_class, init, nullptr));
    if (!call.ok(intent != nullptr, "new Intent")) return;

    // 2. The three static fields.
    jobject action_send = static_string(call, intent_class, "ACTION_SEND");
    if (!action_send) return;
    jobject extra_subject = static_string(call, intent_class, "EXTRA_SUBJECT");
    if (!extra_subject) return;
    jobject extra_text = static_string(call, intent_class, "EXTRA_TEXT");
    if (!extra_text) return;

    // 3. setAction, setType, putExtra twice.
    jmethodID set_action =
        env->GetMethodID(intent_class, "setAction", "(Ljava/lang/String;)Landroid/content/Intent;");
    if (!call.ok(set_action != nullptr, "Intent.setAction")) return;
    jvalue action_args[1];
    action_args[0].l = action_send;
    // The setters return the intent itself, but as a new local reference, which is kept only to be
    // deleted. Its value is not needed, so the check below passes true and looks for an exception
    // alone.
    call.keep(env->CallObjectMethodA(intent, set_action, action_args));
    if (!call.ok(true, "Intent.setAction")) return;

    jmethodID set_type =
        env->GetMethodID(intent_class, "setType", "(Ljava/lang/String;)Landroid/content/Intent;");
    if (!call.ok(set_type != nullptr, "Intent.setType")) return;
    jobject plain = call.keep(env->NewStringUTF("text/plain"));
    if (!call.ok(plain != nullptr, "text/plain")) return;
    jvalue type_args[1];
    type_args[0].l = plain;
    call.keep(env->CallObjectMethodA(intent, set_type, type_args));
    if (!call.ok(true, "Intent.setType")) return;

    // putExtra has many overloads; the signature picks the one that takes a String value.
    jmethodID put_extra = env->GetMethodID(
        intent_class, "putExtra", "(Ljava/lang/String;Ljava/lang/String;)Landroid/content/Intent;");
    if (!call.ok(put_extra != nullptr, "Intent.putExtra")) return;
    // The pointers refer to the caller's strings, which outlive the loop.
    const std::pair<jobject, const std::string*> extras[] = {{extra_subject, &subject},
                                                             {extra_text, &body}};
    for (const auto& [key, text] : extras) {
        jobject value = call.keep(env->NewStringUTF(text->c_str()));
        if (!call.ok(value != nullptr, "the message text")) return;
        jvalue extra_args[2];
        extra_args[0].l = key;
        extra_args[1].l = value;
        call.keep(env->CallObjectMethodA(intent, put_extra, extra_args));
        if (!call.ok(true, "Intent.putExtra")) return;
    }

    // 4. The current activity from the player class.
    jclass player = call.keep(env->FindClass(player_class_.c_str()));
    if (!call.ok(player != nullptr, "the player class")) return;
    jfieldID current = env->GetStaticFieldID(player, "currentActivity", "Landroid/app/Activity;");
    if (!call.ok(current != nullptr, "currentActivity")) return;
    jobject activity = call.keep(env->GetStaticObjectField(player, current));
    if (!call.ok(activity != nullptr, "currentActivity")) return;

    // 5. Intent.createChooser(intent, title)
    jmethodID create_chooser = env->GetStaticMethodID(
        intent_class, "createChooser",
        (std::string("(") + kIntentSig + "Ljava/lang/CharSequence;)" + kIntentSig).c_str());
    // The signature joins up to
    // (Landroid/content/Intent;Ljava/lang/CharSequence;)Landroid/content/Intent; and the title may
    // be a Java String because String implements CharSequence.
    if (!call.ok(create_chooser != nullptr, "Intent.createChooser")) return;
    jobject title = call.keep(env->NewStringUTF(chooser_title.c_str()));
    if (!call.ok(title != nullptr, "the chooser title")) return;
    jvalue chooser_args[2];
    chooser_args[0].l = intent;
    chooser_args[1].l = title;
    jobject chooser =
        call.keep(env->CallStaticObjectMethodA(intent_class, create_chooser, chooser_args));
    if (!call.ok(chooser != nullptr, "Intent.createChooser")) return;

    // 6. activity.startActivity(chooser)
    jclass activity_class = call.keep(env->GetObjectClass(activity));
    if (!call.ok(activity_class != nullptr, "the activity's class")) return;
    // Looked up on the activity's own class, where inherited methods are found too, so the
    // activity class needs no name here.
    jmethodID start = env->GetMethodID(activity_class, "startActivity",
                                       (std::string("(") + kIntentSig + ")V").c_str());
    if (!call.ok(start != nullptr, "startActivity")) return;
    jvalue start_args[1];
    start_args[0].l = chooser;
    env->CallVoidMethodA(activity, start, start_args);
    if (!call.ok(true, "startActivity")) return;
    // Reached when startActivity returned without an exception; whether the player picks a target
    // or sends anything is not known here.
    logging::info("share: share sheet started");
}
