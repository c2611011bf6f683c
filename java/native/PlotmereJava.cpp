// libPlotmere.Java.so: the native methods of com.zorvane.tarsk.Plotmere and
// Plotmere$Document. Each converts its arguments, calls one export of
// libPlotmere.so.1 and turns a non-zero result into a thrown
// com.zorvane.tarsk.Exception. No C++ exception can leave these functions:
// nothing here throws one (allocation is nothrow).
#include <jni.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include <plotmere/Plotmere.h>

namespace {

// The field id of "TarskDocID", filled on the first call of a document
// method; two threads may fill it at once, with the same value.
std::atomic<jfieldID> gDocIdField{nullptr};

void ThrowOutOfMemory(JNIEnv* env)
{
    if (jclass error = env->FindClass("java/lang/OutOfMemoryError"))
        env->ThrowNew(error, "Plotmere.Java: no memory for a string copy");
}

// A NUL-terminated UTF-16 copy of a Java string, owned here; a null string
// is the empty copy. A U+0000 inside ends the copy for the library.
class WideCopy {
public:
    // False when the VM could not lend the characters (its error is
    // pending) or no memory was left (OutOfMemoryError pending).
    bool Make(JNIEnv* env, jstring text)
    {
        if (!text) {
            data_.reset(new (std::nothrow) char16_t[1]);
            if (!data_) {
                ThrowOutOfMemory(env);
                return false;
            }
            data_[0] = 0;
            return true;
        }
        const jsize length = env->GetStringLength(text);
        const jchar* chars = env->GetStringChars(text, nullptr);
        if (!chars)
            return false;
        data_.reset(new (std::nothrow) char16_t[static_cast<std::size_t>(length) + 1]);
        if (data_) {
            static_assert(sizeof(jchar) == sizeof(char16_t));
            std::memcpy(data_.get(), chars, static_cast<std::size_t>(length) * sizeof(jchar));
            data_[length] = 0;
        }
        env->ReleaseStringChars(text, chars);
        if (!data_) {
            ThrowOutOfMemory(env);
            return false;
        }
        return true;
    }
    const char16_t* Get() const { return data_.get(); }

private:
    std::unique_ptr<char16_t[]> data_;
};

// The modified UTF-8 bytes the VM lends for a Java string, given back at the
// end of the call; a null string is the empty text.
class NarrowCopy {
public:
    NarrowCopy() = default;
    NarrowCopy(const NarrowCopy&) = delete;
    NarrowCopy& operator=(const NarrowCopy&) = delete;
    ~NarrowCopy()
    {
        if (chars_)
            env_->ReleaseStringUTFChars(text_, chars_);
    }
    bool Make(JNIEnv* env, jstring text)
    {
        if (!text)
            return true;
        const char* chars = env->GetStringUTFChars(text, nullptr);
        if (!chars)
            return false;
        env_ = env;
        text_ = text;
        chars_ = chars;
        return true;
    }
    const char* Get() const { return chars_ ? chars_ : ""; }

private:
    JNIEnv* env_ = nullptr;
    jstring text_ = nullptr;
    const char* chars_ = nullptr;
};

// The one way a result code reaches Java: pending as a thrown
// com.zorvane.tarsk.Exception(code). A missing class or constructor leaves
// the lookup's own error pending instead.
void ThrowIfFailed(JNIEnv* env, std::int32_t code)
{
    if (code == 0)
        return;
    jclass type = env->FindClass("com/zorvane/tarsk/Exception");
    if (!type)
        return;
    const jmethodID constructor = env->GetMethodID(type, "<init>", "(I)V");
    if (constructor) {
        if (jobject error = env->NewObject(type, constructor, static_cast<jint>(code))) {
            env->Throw(static_cast<jthrowable>(error));
            env->DeleteLocalRef(error);
        }
    }
    env->DeleteLocalRef(type);
}

// The id of the document object, its 32 bits taken as unsigned. False: the
// field is missing (NoSuchFieldError pending) and the export is not called.
bool ReadDocId(JNIEnv* env, jobject self, std::uint32_t& id)
{
    jfieldID field = gDocIdField.load(std::memory_order_acquire);
    if (!field) {
        jclass type = env->GetObjectClass(self);
        field = env->GetFieldID(type, "TarskDocID", "I");
        env->DeleteLocalRef(type);
        if (!field)
            return false;
        gDocIdField.store(field, std::memory_order_release);
    }
    id = static_cast<std::uint32_t>(env->GetIntField(self, field));
    return true;
}

std::uint8_t TypeByte(jbyte type) { return static_cast<std::uint8_t>(type); }
std::uint32_t Unsigned(jint value) { return static_cast<std::uint32_t>(value); }

} // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_zorvane_tarsk_Plotmere_initialize(JNIEnv* env, jclass, jstring s)
{
    NarrowCopy text;
    if (!text.Make(env, s))
        return;
    ThrowIfFailed(env, PlotmereInitialize(text.Get()));
}

JNIEXPORT jint JNICALL Java_com_zorvane_tarsk_Plotmere_unInitialize(JNIEnv*, jclass)
{
    return PlotmereUnInitialize();
}

JNIEXPORT void JNICALL Java_com_zorvane_tarsk_Plotmere_convert(JNIEnv* env, jclass, jstring input, jstring outFolder,
                                                               jstring outName, jbyte type, jstring templatePath,
                                                               jstring password)
{
    WideCopy in, folder, name, options;
    NarrowCopy secret;
    if (!in.Make(env, input) || !folder.Make(env, outFolder) || !name.Make(env, outName) ||
        !options.Make(env, templatePath) || !secret.Make(env, password))
        return;
    ThrowIfFailed(env, Plotmere(in.Get(), folder.Get(), name.Get(), TypeByte(type), options.Get(), secret.Get()));
}

JNIEXPORT jint JNICALL Java_com_zorvane_tarsk_Plotmere_00024Document_open(JNIEnv* env, jobject, jstring input,
                                                                          jstring templatePath, jstring password)
{
    WideCopy in, options;
    NarrowCopy secret;
    if (!in.Make(env, input) || !options.Make(env, templatePath) || !secret.Make(env, password))
        return 0;
    std::uint32_t id = 0;
    ThrowIfFailed(env, PlotmereOpen(in.Get(), &id, options.Get(), secret.Get()));
    return static_cast<jint>(id);
}

JNIEXPORT jint JNICALL Java_com_zorvane_tarsk_Plotmere_00024Document_getPagesNum(JNIEnv* env, jobject self)
{
    std::uint32_t id = 0;
    if (!ReadDocId(env, self, id))
        return 0;
    std::uint32_t count = 0;
    ThrowIfFailed(env, PlotmereGetPagesNum(id, &count));
    return static_cast<jint>(count);
}

JNIEXPORT void JNICALL Java_com_zorvane_tarsk_Plotmere_00024Document_selectPage(JNIEnv* env, jobject self, jint page)
{
    std::uint32_t id = 0;
    if (ReadDocId(env, self, id))
        ThrowIfFailed(env, PlotmereSelectPage(id, Unsigned(page)));
}

JNIEXPORT void JNICALL Java_com_zorvane_tarsk_Plotmere_00024Document_selectPageRange(JNIEnv* env, jobject self,
                                                                                     jint first, jint last)
{
    std::uint32_t id = 0;
    if (ReadDocId(env, self, id))
        ThrowIfFailed(env, PlotmereSelectPageRange(id, Unsigned(first), Unsigned(last)));
}

JNIEXPORT void JNICALL Java_com_zorvane_tarsk_Plotmere_00024Document_removeSelection(JNIEnv* env, jobject self)
{
    std::uint32_t id = 0;
    if (ReadDocId(env, self, id))
        ThrowIfFailed(env, PlotmereRemoveSelection(id));
}

JNIEXPORT void JNICALL Java_com_zorvane_tarsk_Plotmere_00024Document_convert(JNIEnv* env, jobject self,
                                                                            jstring outFolder, jstring outName,
                                                                            jbyte type, jstring extra)
{
    WideCopy folder, name, unused;
    if (!folder.Make(env, outFolder) || !name.Make(env, outName) || !unused.Make(env, extra))
        return;
    std::uint32_t id = 0;
    if (ReadDocId(env, self, id))
        ThrowIfFailed(env, PlotmereConvert(id, folder.Get(), name.Get(), TypeByte(type)));
}

JNIEXPORT void JNICALL Java_com_zorvane_tarsk_Plotmere_00024Document_close(JNIEnv* env, jobject self)
{
    std::uint32_t id = 0;
    if (ReadDocId(env, self, id))
        ThrowIfFailed(env, PlotmereClose(id));
}

} // extern "C"
