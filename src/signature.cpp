// Ed25519 keys and the Signature section, through libsodium: reading keys from PEM, signing the
// Checksum section, and checking the signature on one pass over the data. Nothing of a key is
// ever put into a message: keys are named by their id.
#include "tzo/factoryinfo.hpp"

#include "error.hpp"

#include <sodium.h>

#include <cstring>
#include <optional>

namespace tzo::factoryinfo {

namespace {

// The DER structures of Ed25519 keys that OpenSSL writes, which differ only in the key's
// bytes: a SubjectPublicKeyInfo, and a PKCS #8 PrivateKeyInfo that holds the 32-byte seed.
constexpr char kPublicKeyDerPrefix[] = "\x30\x2a\x30\x05\x06\x03\x2b\x65\x70\x03\x21\x00";
constexpr char kPrivateKeyDerPrefix[] =
    "\x30\x2e\x02\x01\x00\x30\x05\x06\x03\x2b\x65\x70\x04\x22\x04\x20";
constexpr std::size_t kKeyIdBytes = 8;
constexpr char kHexDigits[] = "0123456789abcdef";

// The lines of the section, in their order: the type, whole, and the starts of the other two.
constexpr char kTypeLine[] = "Type=ed25519";
constexpr char kTypeStart[] = "Type=";
constexpr char kKeyIdStart[] = "KeyId=";
constexpr char kValueStart[] = "Value=";

// Returns the bytes that the PEM text `pem` holds in its one block labelled `label`, or nothing
// when `pem` is anything but that block: its begin line, base64 lines, and its end line with or
// without a last LF.
std::optional<std::string> pemContent(const std::string& pem, const std::string& label) {
    const std::string begin = "-----BEGIN " + label + "-----\n";
    const std::string end = "\n-----END " + label + "-----";
    if (pem.size() < begin.size() + end.size() + 1 || pem.compare(0, begin.size(), begin) != 0) {
        return std::nullopt;
    }
    const std::size_t endAt = pem.size() - end.size() - (pem.back() == '\n' ? 1 : 0);
    if (endAt < begin.size() || pem.compare(endAt, end.size(), end) != 0) {
        return std::nullopt;
    }
    const char* base64 = pem.data() + begin.size();
    const std::size_t length = endAt - begin.size();
    std::string bytes(length, '\0');
    std::size_t size = 0;
    const char* stop = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(&bytes[0]), bytes.size(), base64, length,
                          "\n", &size, &stop, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        stop != base64 + length) {
        return std::nullopt;
    }
    bytes.resize(size);
    return bytes;
}

// Returns the key bytes that follow `prefix` in the DER structure `der`, which must hold
// `keyBytes` of them; throws "not an Ed25519 key" when it is not that structure.
std::string keyAfter(const std::string& der, const char* prefix, std::size_t prefixSize,
                     std::size_t keyBytes) {
    if (der.size() != prefixSize + keyBytes ||
        der.compare(0, prefixSize, prefix, prefixSize) != 0) {
        detail::fail(TZO_FI_KEY_NOT_ED25519);
    }
    return der.substr(prefixSize);
}

// Returns `bytes` as lower-case hexadecimal digits, two for each byte.
std::string hexOf(const unsigned char* bytes, std::size_t size) {
    std::string hex(2 * size + 1, '\0');
    sodium_bin2hex(&hex[0], hex.size(), bytes, size);
    hex.pop_back();
    return hex;
}

// Returns the id of the raw public key `raw`.
std::string keyIdOf(const std::string& raw) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
    return hexOf(digest, kKeyIdBytes);
}

// Returns the bytes that the lower-case hexadecimal digits `hex` stand for, or nothing when it
// holds another character or is not `bytes` bytes long.
std::optional<std::string> fromHex(const std::string& hex, std::size_t bytes) {
    if (hex.size() != 2 * bytes || hex.find_first_not_of(kHexDigits) != std::string::npos) {
        return std::nullopt;
    }
    std::string decoded(bytes, '\0');
    sodium_hex2bin(reinterpret_cast<unsigned char*>(&decoded[0]), bytes, hex.data(), hex.size(),
                   nullptr, nullptr, nullptr);
    return decoded;
}

// Returns the line of `text` that starts at `start` with `lineStart`, without its LF, and moves
// `start` past it; nothing when there is no such line.
std::optional<std::string> takeLine(const std::string& text, std::size_t& start,
                                    const char* lineStart) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos || text.compare(start, std::strlen(lineStart), lineStart) != 0) {
        return std::nullopt;
    }
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    return line;
}

// The content of a Signature section.
struct SignatureLines {
    std::string keyId; // as written: hexadecimal digits
    std::string value; // decoded: the bytes of the signature
};

// Returns the key id and the signature that the Signature section text `text` holds. Throws
// unless it is exactly the three lines Type=ed25519, KeyId=... and Value=... .
SignatureLines parseSection(const std::string& text) {
    std::size_t start = 0;
    const std::optional<std::string> type = takeLine(text, start, kTypeStart);
    const std::optional<std::string> keyId = takeLine(text, start, kKeyIdStart);
    const std::optional<std::string> value = takeLine(text, start, kValueStart);
    if (!type || !keyId || !value || start != text.size()) {
        detail::fail(TZO_FI_SIGNATURE_MALFORMED);
    }
    if (*type != kTypeLine) {
        detail::fail(TZO_FI_SIGNATURE_TYPE);
    }
    SignatureLines parsed;
    parsed.keyId = keyId->substr(sizeof kKeyIdStart - 1);
    if (!fromHex(parsed.keyId, kKeyIdBytes)) {
        detail::fail(TZO_FI_SIGNATURE_KEY_ID);
    }
    const std::optional<std::string> signature =
        fromHex(value->substr(sizeof kValueStart - 1), crypto_sign_BYTES);
    if (!signature) {
        detail::fail(TZO_FI_SIGNATURE_VALUE);
    }
    parsed.value = *signature;
    return parsed;
}

// Returns the key of `keys` whose id is `keyId`. Throws naming `keyId` and the ids of `keys`
// when there is none.
const PublicKey& keyWithId(const std::vector<PublicKey>& keys, const std::string& keyId) {
    std::string ids;
    for (const PublicKey& key : keys) {
        if (key.id() == keyId) {
            return key;
        }
        ids += (ids.empty() ? "" : ", ") + key.id();
    }
    throw detail::Error(TZO_FI_SIGNATURE_OTHER_KEY,
                        std::string(detail::kSignatureOtherKeyMessage) + ": the data's KeyId is " +
                            keyId + ", the keys given are " + (ids.empty() ? "none" : ids));
}

// Initialises libsodium, which every use of it needs first; throws the internal error when it
// cannot be.
void requireSodium() {
    if (sodium_init() < 0) {
        detail::fail(TZO_FI_INTERNAL_ERROR);
    }
}

} // namespace

PublicKey::PublicKey(const std::string& pem) {
    requireSodium();
    if (pem.find("PRIVATE KEY-----") != std::string::npos) {
        detail::fail(TZO_FI_KEY_PRIVATE);
    }
    const std::optional<std::string> der = pemContent(pem, "PUBLIC KEY");
    if (!der) {
        detail::fail(TZO_FI_KEY_NOT_PEM);
    }
    m_raw = keyAfter(*der, kPublicKeyDerPrefix, sizeof kPublicKeyDerPrefix - 1,
                     crypto_sign_PUBLICKEYBYTES);
    // A point of small order would let one forged signature pass for every message.
    if (crypto_core_ed25519_is_valid_point(reinterpret_cast<const unsigned char*>(m_raw.data())) !=
        1) {
        detail::fail(TZO_FI_KEY_WEAK);
    }
    m_id = keyIdOf(m_raw);
}

SigningKey::SigningKey(const std::string& pem) {
    requireSodium();
    if (pem.compare(0, 37, "-----BEGIN ENCRYPTED PRIVATE KEY-----") == 0) {
        detail::fail(TZO_FI_SIGNING_KEY_ENCRYPTED);
    }
    std::optional<std::string> der = pemContent(pem, "PRIVATE KEY");
    if (!der) {
        detail::fail(TZO_FI_SIGNING_KEY_NOT_PEM);
    }
    std::string seed;
    try {
        seed = keyAfter(*der, kPrivateKeyDerPrefix, sizeof kPrivateKeyDerPrefix - 1,
                        crypto_sign_SEEDBYTES);
    } catch (...) {
        sodium_memzero(&(*der)[0], der->size());
        throw;
    }
    sodium_memzero(&(*der)[0], der->size());
    m_secret.assign(crypto_sign_SECRETKEYBYTES, '\0');
    m_public.m_raw.assign(crypto_sign_PUBLICKEYBYTES, '\0');
    crypto_sign_seed_keypair(reinterpret_cast<unsigned char*>(&m_public.m_raw[0]),
                             reinterpret_cast<unsigned char*>(&m_secret[0]),
                             reinterpret_cast<const unsigned char*>(seed.data()));
    sodium_memzero(&seed[0], seed.size());
    m_public.m_id = keyIdOf(m_public.m_raw);
}

SigningKey::~SigningKey() {
    sodium_memzero(&m_secret[0], m_secret.size());
}

std::string SigningKey::signatureSection(const std::string& checksumText) const {
    const std::string message = kSignedMessagePrefix + checksumText;
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), reinterpret_cast<const unsigned char*>(m_secret.data()));
    std::string section = kBeginPrefix;
    section.append(kSignatureSection).append("\n").append(kTypeLine).append("\n");
    section.append(kKeyIdStart).append(m_public.id()).append("\n").append(kValueStart);
    section.append(hexOf(signature, sizeof signature)).append("\n").append(kEndPrefix);
    return section.append(kSignatureSection).append("\n");
}

const PublicKey& verifySignature(std::istream& in, const std::vector<PublicKey>& keys) {
    const SectionIndex index(in);
    const SectionIndex::Entry* signature = index.find(kSignatureSection);
    if (signature == nullptr) {
        detail::fail(TZO_FI_SIGNATURE_MISSING);
    }
    if (signature->beginLines > 1) {
        detail::fail(TZO_FI_SIGNATURE_REPEATED);
    }
    if (!signature->ended) {
        detail::fail(TZO_FI_SIGNATURE_UNENDED);
    }
    const SignatureLines lines = parseSection(index.text(*signature));
    const PublicKey& key = keyWithId(keys, lines.keyId);
    const SectionIndex::Entry* checksum = index.find(kChecksumSection);
    if (checksum == nullptr || !checksum->ended) {
        detail::fail(TZO_FI_SIGNATURE_NO_CHECKSUM);
    }
    const std::string message = kSignedMessagePrefix + index.text(*checksum);
    if (crypto_sign_verify_detached(
            reinterpret_cast<const unsigned char*>(lines.value.data()),
            reinterpret_cast<const unsigned char*>(message.data()), message.size(),
            reinterpret_cast<const unsigned char*>(key.raw().data())) != 0) {
        detail::fail(TZO_FI_SIGNATURE_MISMATCH);
    }
    return key;
}

} // namespace tzo::factoryinfo
