// MuPDF's pdf_encrypt_data, written here in place of the library's own by
// link interposition (as mupdf_store.cpp), so that a save keeping a file's
// AES encryption writes empty data as AES has it: an IV and a block of
// padding. The library writes nothing there, while its pdf_encrypted_len
// counts those 32 bytes: every empty stream (a blank page's content) got a
// /Length with no data behind it, and nothing, read back, decrypts either.
// All other data is encrypted as the library does (pdf-crypt.c, MuPDF 1.21).

#include "mupdf/mupdf_internal.h"

#include <algorithm>
#include <cstring>

static_assert(FZ_VERSION_MAJOR == 1 && FZ_VERSION_MINOR == 21,
              "mupdf_encrypt_data.cpp replaces MuPDF 1.21's pdf_encrypt_data; check it against this MuPDF's "
              "pdf-crypt.c");

namespace {

using WriteData = void (*)(fz_context *, void *, const unsigned char *, size_t);

enum class Method { None, Rc4, AesV2, AesV3 };

// The method strings and streams are encrypted with (the library takes the
// strings' method for both).
Method method_of(fz_context *ctx, pdf_crypt *crypt)
{
    const char *name = pdf_crypt_method(ctx, crypt);
    if (std::strcmp(name, "RC4") == 0)
        return Method::Rc4;
    if (std::strcmp(name, "AES") == 0)
        return pdf_crypt_version(ctx, crypt) >= 5 ? Method::AesV3 : Method::AesV2;
    return Method::None;
}

// The key of object num (PDF 1.7 algorithm 3.1 and its AES-256 form); its length.
int object_key(fz_context *ctx, pdf_crypt *crypt, Method method, int num, int gen, unsigned char key[32])
{
    const int key_len = std::min(pdf_crypt_length(ctx, crypt) / 8, 32);
    const unsigned char *file_key = pdf_crypt_key(ctx, crypt);
    if (pdf_crypt_version(ctx, crypt) == 0 || method == Method::AesV3) {
        std::memcpy(key, file_key, static_cast<size_t>(key_len));
        return key_len;
    }
    fz_md5 md5;
    fz_md5_init(&md5);
    fz_md5_update(&md5, file_key, static_cast<size_t>(key_len));
    const unsigned char object[5] = {static_cast<unsigned char>(num), static_cast<unsigned char>(num >> 8),
                                     static_cast<unsigned char>(num >> 16), static_cast<unsigned char>(gen),
                                     static_cast<unsigned char>(gen >> 8)};
    fz_md5_update(&md5, object, sizeof object);
    if (method == Method::AesV2)
        fz_md5_update(&md5, reinterpret_cast<const unsigned char *>("sAlT"), 4);
    fz_md5_final(&md5, key);
    return std::min(key_len + 5, 16);
}

void encrypt_rc4(const unsigned char *key, int key_len, WriteData write, fz_context *ctx, void *arg,
                 const unsigned char *s, size_t n)
{
    fz_arc4 arc4;
    fz_arc4_init(&arc4, key, static_cast<size_t>(key_len));
    unsigned char buffer[256];
    while (n > 0) {
        const size_t len = std::min(n, sizeof buffer);
        fz_arc4_encrypt(&arc4, buffer, s, len);
        write(ctx, arg, buffer, len);
        s += len;
        n -= len;
    }
}

// A random IV, the data in blocks, and the padding that fills the last block
// (a whole block of it when the data ends on a block, empty data among them).
void encrypt_aes(const unsigned char *key, int key_len, WriteData write, fz_context *ctx, void *arg,
                 const unsigned char *s, size_t n)
{
    fz_aes aes;
    if (fz_aes_setkey_enc(&aes, key, key_len * 8))
        fz_throw(ctx, FZ_ERROR_GENERIC, "AES key init failed (keylen=%d)", key_len * 8);
    unsigned char iv[16];
    fz_memrnd(ctx, iv, 16);
    write(ctx, arg, iv, 16);
    unsigned char block[16];
    unsigned char out[16];
    for (;;) {
        const size_t len = std::min<size_t>(n, 16);
        if (len > 0)
            std::memcpy(block, s, len);
        if (len < 16)
            std::memset(block + len, static_cast<int>(16 - len), 16 - len);
        fz_aes_crypt_cbc(&aes, FZ_AES_ENCRYPT, 16, iv, block, out);
        write(ctx, arg, out, 16);
        if (len < 16)
            return;
        s += 16;
        n -= 16;
    }
}

}  // namespace

namespace mu::detail {

void use_encrypt_data() {}

}  // namespace mu::detail

extern "C" MU_REPLACES_LIBRARY void pdf_encrypt_data(fz_context *ctx, pdf_crypt *crypt, int num, int gen,
                                                     WriteData write_data, void *arg, const unsigned char *s,
                                                     size_t n)
{
    const Method method = crypt ? method_of(ctx, crypt) : Method::None;
    if (method == Method::None) {
        write_data(ctx, arg, s, n);
        return;
    }
    unsigned char key[32];
    const int key_len = object_key(ctx, crypt, method, num, gen, key);
    if (method == Method::Rc4)
        encrypt_rc4(key, key_len, write_data, ctx, arg, s, n);
    else
        encrypt_aes(key, key_len, write_data, ctx, arg, s, n);
}
