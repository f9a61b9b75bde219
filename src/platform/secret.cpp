/*
 * Turns a secret into its stored form and back. On Windows, protect_secret seals the bytes with
 * CryptProtectData, base64-encodes them on one line and puts seal_mark in front; unprotect_secret
 * undoes those steps and returns unchanged any text that lacks the mark. On other systems both
 * functions hand the text back as given and never fail.
 */
#include "src/platform/secret.h"

#ifdef _WIN32
#include <windows.h>
#include <wincrypt.h>
#endif

namespace mirevox::platform {

#ifdef _WIN32

namespace {

constexpr std::string_view seal_mark = "dpapi:";

// Owns the buffer that the Crypt calls allocate into blob and frees it with LocalFree when it
// leaves scope; copying is deleted so that the buffer is freed only once.
struct LocalBlob {
    DATA_BLOB blob{0, nullptr};
    LocalBlob() = default;
    LocalBlob(const LocalBlob&) = delete;
    LocalBlob& operator=(const LocalBlob&) = delete;
    ~LocalBlob() {
        if (blob.pbData) LocalFree(blob.pbData);
    }
};

}  // namespace

std::optional<std::string> protect_secret(std::string_view plain) {
    DATA_BLOB in{static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE*>(const_cast<char*>(plain.data()))};
    LocalBlob sealed;
    // With CRYPTPROTECT_UI_FORBIDDEN the call fails instead of showing a prompt.
    if (!CryptProtectData(&in, L"mirevox", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &sealed.blob))
        return std::nullopt;
    const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    DWORD length = 0;
    // The first call only measures, and its length counts the terminating NUL; the second call
    // sets length to the characters written without it, which the resize keeps.
    if (!CryptBinaryToStringA(sealed.blob.pbData, sealed.blob.cbData, flags, nullptr, &length)) return std::nullopt;
    std::string text(length, '\0');
    if (!CryptBinaryToStringA(sealed.blob.pbData, sealed.blob.cbData, flags, text.data(), &length))
        return std::nullopt;
    text.resize(length);
    return std::string(seal_mark) + text;
}

std::optional<std::string> unprotect_secret(std::string_view stored) {
    // A text without the mark, an empty one included, is returned unchanged, so a plain token
    // saved earlier still reads.
    if (stored.substr(0, seal_mark.size()) != seal_mark) return std::string(stored);
    const std::string text(stored.substr(seal_mark.size()));
    DWORD length = 0;
    if (!CryptStringToBinaryA(text.c_str(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64, nullptr, &length,
                              nullptr, nullptr))
        return std::nullopt;
    std::string bytes(length, '\0');
    if (!CryptStringToBinaryA(text.c_str(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64,
                              reinterpret_cast<BYTE*>(bytes.data()), &length, nullptr, nullptr))
        return std::nullopt;
    DATA_BLOB in{length, reinterpret_cast<BYTE*>(bytes.data())};
    LocalBlob plain;
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &plain.blob))
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(plain.blob.pbData), plain.blob.cbData);
}

#else

std::optional<std::string> protect_secret(std::string_view plain) { return std::string(plain); }

std::optional<std::string> unprotect_secret(std::string_view stored) { return std::string(stored); }

#endif

}  // namespace mirevox::platform
