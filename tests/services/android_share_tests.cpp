// The Android share sheet's JNI calls, against a JNI function table that records every call.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/services/android/AndroidShare.h"

namespace {

// A fake Java world: every reference is a number with a label; each call is logged as text.
struct FakeJava {
    // Calls in the order they were made. The tests compare this text exactly, so a change in its
    // wording changes the expected lists too.
    std::vector<std::string> calls;
    std::set<std::string> missing;  // calls that return null
    bool throw_on_start = false;
    bool pending = false;
    // Goes up in ref and down in delete_local_ref, so zero after a share means as many references
    // were deleted as were handed out.
    int live_refs = 0;
    // A handle is the address of one of these strings. Each string has its own allocation because
    // a growing vector moves its elements, which would leave earlier handles dangling.
    std::vector<std::unique_ptr<std::string>> labels;

    // Makes a new handle each time, even for a label already in use, so two references to the same
    // object count as two.
    jobject ref(const std::string& label) {
        labels.push_back(std::make_unique<std::string>(label));
        ++live_refs;
        return reinterpret_cast<jobject>(labels.back().get());
    }
    // Turns a handle back into its label. It works only for handles made from labels, which
    // includes method and field IDs; null reads as "null".
    static std::string name(const void* handle) {
        return handle ? *static_cast<const std::string*>(handle) : "null";
    }
    // The key is the full logged text, such as "FindClass org/example/Player". Only the class,
    // method and field lookups ask this.
    bool fails(const std::string& call) const { return missing.count(call) != 0; }
};

// JNI table entries are plain function pointers and cannot carry state, so the functions below
// reach the running test's FakeJava through this. It is set in SetUp and cleared in TearDown.
FakeJava* g_java = nullptr;

// The call is logged before it may fail, so a failed lookup still shows up as the last entry.
jclass find_class(JNIEnv*, const char* name) {
    g_java->calls.push_back(std::string("FindClass ") + name);
    if (g_java->fails(std::string("FindClass ") + name)) return nullptr;
    return static_cast<jclass>(g_java->ref(name));
}
// Shared by instance and static lookups, which differ only in the logged word. The ID's label is
// the bare method name, which arg_count relies on. IDs are not JNI references, so live_refs stays
// as it is.
jmethodID method_id(const char* kind, jclass cls, const char* name, const char* sig) {
    std::string call = std::string(kind) + " " + FakeJava::name(cls) + "." + name + " " + sig;
    g_java->calls.push_back(call);
    if (g_java->fails(call)) return nullptr;
    g_java->labels.push_back(std::make_unique<std::string>(std::string(name)));
    return reinterpret_cast<jmethodID>(g_java->labels.back().get());
}
jmethodID get_method(JNIEnv*, jclass cls, const char* name, const char* sig) {
    return method_id("GetMethodID", cls, name, sig);
}
jmethodID get_static_method(JNIEnv*, jclass cls, const char* name, const char* sig) {
    return method_id("GetStaticMethodID", cls, name, sig);
}
jfieldID get_static_field(JNIEnv*, jclass cls, const char* name, const char* sig) {
    std::string call = "GetStaticFieldID " + FakeJava::name(cls) + "." + name + " " + sig;
    g_java->calls.push_back(call);
    if (g_java->fails(call)) return nullptr;
    g_java->labels.push_back(std::make_unique<std::string>(name));
    return reinterpret_cast<jfieldID>(g_java->labels.back().get());
}
// The value is labelled by where it came from, for example "android/content/Intent.ACTION_SEND",
// so later calls show which constant they were passed.
jobject get_static_object(JNIEnv*, jclass cls, jfieldID field) {
    const std::string value = FakeJava::name(cls) + "." + FakeJava::name(field);
    g_java->calls.push_back("GetStaticObjectField " + value);
    return g_java->ref(value);
}
// Reads every argument as an object reference, which fits the methods used here; a primitive
// argument would need its own case.
std::string args_text(const jvalue* args, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += (i ? ", " : "") + FakeJava::name(args[i].l);
    return out;
}
// A jvalue array does not carry its length, so the count comes from the method's name. Any name
// not listed counts as one argument, and a method with another number must be added or args_text
// reads the wrong amount.
int arg_count(jmethodID method) {
    const std::string m = FakeJava::name(method);
    return m == "putExtra" || m == "createChooser" ? 2 : m == "<init>" ? 0 : 1;
}
// The fixed label makes later entries read as "intent.setAction(...)".
jobject new_object(JNIEnv*, jclass cls, jmethodID method, const jvalue* args) {
    g_java->calls.push_back("NewObjectA " + FakeJava::name(cls) + "(" +
                            args_text(args, arg_count(method)) + ")");
    return g_java->ref("intent");
}
// The result has the object's label but is a separate reference, so the caller must delete it as
// well as the original.
jobject call_object(JNIEnv*, jobject obj, jmethodID method, const jvalue* args) {
    g_java->calls.push_back("CallObjectMethodA " + FakeJava::name(obj) + "." +
                            FakeJava::name(method) + "(" + args_text(args, arg_count(method)) +
                            ")");
    return g_java->ref(FakeJava::name(obj));  // the builder methods return the intent
}
// A label of its own lets the log prove that the wrapped intent is the one started, not the bare
// one.
jobject call_static_object(JNIEnv*, jclass cls, jmethodID method, const jvalue* args) {
    g_java->calls.push_back("CallStaticObjectMethodA " + FakeJava::name(cls) + "." +
                            FakeJava::name(method) + "(" + args_text(args, arg_count(method)) +
                            ")");
    return g_java->ref("chooser");
}
// As in real JNI, an exception does not interrupt native code: it only becomes pending, and the
// caller has to ask for it.
void call_void(JNIEnv*, jobject obj, jmethodID method, const jvalue* args) {
    g_java->calls.push_back("CallVoidMethodA " + FakeJava::name(obj) + "." +
                            FakeJava::name(method) + "(" + args_text(args, arg_count(method)) +
                            ")");
    if (g_java->throw_on_start) g_java->pending = true;
}
jclass get_object_class(JNIEnv*, jobject obj) {
    g_java->calls.push_back("GetObjectClass " + FakeJava::name(obj));
    return static_cast<jclass>(g_java->ref("class of " + FakeJava::name(obj)));
}
// The quotes become part of the label, so text arguments stand apart from objects in the log.
jstring new_string(JNIEnv*, const char* text) {
    g_java->calls.push_back(std::string("NewStringUTF \"") + text + "\"");
    return static_cast<jstring>(g_java->ref(std::string("\"") + text + "\""));
}
// Not logged, so the tests leave open how often the code checks for exceptions.
jboolean exception_check(JNIEnv*) {
    return g_java->pending ? JNI_TRUE : JNI_FALSE;
}
void exception_clear(JNIEnv*) {
    g_java->calls.push_back("ExceptionClear");
    g_java->pending = false;
}
// Only the count changes. The label is kept, so the handle can still be named, and deletions do
// not appear in the log.
void delete_local_ref(JNIEnv*, jobject) {
    --g_java->live_refs;
}

class AndroidShareTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_java = &java_;
        // Entries not filled in below stay null instead of holding leftover memory.
        std::memset(&table_, 0, sizeof table_);
        table_.FindClass = find_class;
        table_.GetMethodID = get_method;
        table_.GetStaticMethodID = get_static_method;
        table_.GetStaticFieldID = get_static_field;
        table_.GetStaticObjectField = get_static_object;
        table_.NewObjectA = new_object;
        table_.CallObjectMethodA = call_object;
        table_.CallStaticObjectMethodA = call_static_object;
        table_.CallVoidMethodA = call_void;
        table_.GetObjectClass = get_object_class;
        table_.NewStringUTF = new_string;
        table_.ExceptionCheck = exception_check;
        table_.ExceptionClear = exception_clear;
        table_.DeleteLocalRef = delete_local_ref;
        // In C++ a JNIEnv's member functions forward through this pointer, which is how
        // AndroidShare's calls reach the fakes.
        env_.functions = &table_;
    }
    void TearDown() override { g_java = nullptr; }

    // The returned object holds this fixture's address through the lambda, so it must not outlive
    // the test.
    AndroidShare make() {
        return AndroidShare([this] { return &env_; }, "org/example/Player");
    }

    FakeJava java_;
    JNINativeInterface_ table_;
    JNIEnv env_;
};

TEST_F(AndroidShareTest, BuildsTheSendIntentWrapsItInTheChooserAndStartsItInOrder) {
    AndroidShare share = make();
    EXPECT_TRUE(share.available());
    share.share_text("Subject", "Body\nCheers\n\nlink", "Title");
    const std::string intent = "android/content/Intent";
    // The whole list is compared, so an extra, missing or reordered call fails. The putExtra
    // method is looked up once and used twice.
    const std::vector<std::string> expected = {
        "FindClass " + intent,
        "GetMethodID " + intent + ".<init> ()V",
        "NewObjectA " + intent + "()",
        "GetStaticFieldID " + intent + ".ACTION_SEND Ljava/lang/String;",
        "GetStaticObjectField " + intent + ".ACTION_SEND",
        "GetStaticFieldID " + intent + ".EXTRA_SUBJECT Ljava/lang/String;",
        "GetStaticObjectField " + intent + ".EXTRA_SUBJECT",
        "GetStaticFieldID " + intent + ".EXTRA_TEXT Ljava/lang/String;",
        "GetStaticObjectField " + intent + ".EXTRA_TEXT",
        "GetMethodID " + intent + ".setAction (Ljava/lang/String;)Landroid/content/Intent;",
        "CallObjectMethodA intent.setAction(" + intent + ".ACTION_SEND)",
        "GetMethodID " + intent + ".setType (Ljava/lang/String;)Landroid/content/Intent;",
        "NewStringUTF \"text/plain\"",
        "CallObjectMethodA intent.setType(\"text/plain\")",
        "GetMethodID " + intent +
            ".putExtra (Ljava/lang/String;Ljava/lang/String;)Landroid/content/Intent;",
        "NewStringUTF \"Subject\"",
        "CallObjectMethodA intent.putExtra(" + intent + ".EXTRA_SUBJECT, \"Subject\")",
        "NewStringUTF \"Body\nCheers\n\nlink\"",
        "CallObjectMethodA intent.putExtra(" + intent + ".EXTRA_TEXT, \"Body\nCheers\n\nlink\")",
        "FindClass org/example/Player",
        "GetStaticFieldID org/example/Player.currentActivity Landroid/app/Activity;",
        "GetStaticObjectField org/example/Player.currentActivity",
        "GetStaticMethodID " + intent +
            ".createChooser (Landroid/content/Intent;Ljava/lang/CharSequence;)"
            "Landroid/content/Intent;",
        "NewStringUTF \"Title\"",
        "CallStaticObjectMethodA " + intent + ".createChooser(intent, \"Title\")",
        "GetObjectClass org/example/Player.currentActivity",
        "GetMethodID class of org/example/Player.currentActivity.startActivity "
        "(Landroid/content/Intent;)V",
        "CallVoidMethodA org/example/Player.currentActivity.startActivity(chooser)"};
    EXPECT_EQ(java_.calls, expected);
    EXPECT_EQ(java_.live_refs, 0) << "every local reference is deleted";
}

TEST_F(AndroidShareTest, AMissingPieceOrAJavaExceptionEndsTheShareCleanly) {
    java_.missing.insert("FindClass org/example/Player");
    make().share_text("s", "b", "t");
    // The intent has already been built when this lookup fails, so the zero below shows that the
    // early exit also releases what it had made.
    EXPECT_EQ(java_.calls.back(), "FindClass org/example/Player");
    EXPECT_EQ(java_.live_refs, 0);

    // Clears the log, the failures and the counter in one go. g_java still points at the same
    // object.
    java_ = FakeJava{};
    java_.throw_on_start = true;
    make().share_text("s", "b", "t");
    // Clearing must be the last call: Java code must not be returned to with the exception still
    // pending.
    EXPECT_EQ(java_.calls.back(), "ExceptionClear");
    EXPECT_FALSE(java_.pending);
    EXPECT_EQ(java_.live_refs, 0);

    AndroidShare without_env([] { return static_cast<JNIEnv*>(nullptr); });
    EXPECT_FALSE(without_env.available());
    without_env.share_text("s", "b", "t");  // nothing to call, nothing breaks
}

}  // namespace
