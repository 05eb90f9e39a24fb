// Ed25519 keys and the Signature section, through libsodium: reading keys from PEM, signing the
// Checksum section, and checking the signature on one pass over the data. Nothing of a key is
// ever put into a message: keys are named by their id.
#include "tzo/factoryinfo.hpp"

#include "error.hpp"

#include <sodium.h>

#include <optional>
#include <string_view>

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

// Returns the first `size` characters of `text`, or all of them when it has fewer.
std::string_view head(std::string_view text, std::size_t size) {
    return {text.data(), size < text.size() ? size : text.size()};
}

// Returns true when `text` starts with `prefix`, which it then drops from `text`.
bool consume(std::string_view& text, std::string_view prefix) {
    if (head(text, prefix.size()) != prefix) {
        return false;
    }
    text.remove_prefix(prefix.size());
    return true;
}

// Returns the bytes that the PEM text `pem` holds in its one block labelled `label`, or nothing
// when `pem` is anything but that block: its begin line, base64 lines, and its end line with or
// without a last LF.
std::optional<std::string> pemContent(std::string_view pem, std::string_view label) {
    if (!consume(pem, "-----BEGIN ") || !consume(pem, label) || !consume(pem, "-----\n")) {
        return std::nullopt;
    }
    const bool endsWithLf = !pem.empty() && pem.back() == '\n';
    if (endsWithLf) {
        pem.remove_suffix(1);
    }
    // What is left: the base64 lines, each but the last ended by LF, and the end line. Without a
    // last LF at least one character must stand between the two lines.
    const std::size_t endLineSize = sizeof "\n-----END " - 1 + label.size() + sizeof "-----" - 1;
    if (pem.size() < endLineSize + (endsWithLf ? 0 : 1)) {
        return std::nullopt;
    }
    std::string_view endLine = pem;
    endLine.remove_prefix(pem.size() - endLineSize);
    if (!consume(endLine, "\n-----END ") || !consume(endLine, label) || endLine != "-----") {
        return std::nullopt;
    }
    const char* base64 = pem.data();
    const std::size_t length = pem.size() - endLineSize;
    std::string bytes(length, '\0');
    std::size_t size = 0;
    const char* stop = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(&bytes[0]), bytes.size(), base64, length,
                          "\n", &size, &stop, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        stop != base64 + length) {
        return std::nullopt;
    }
    bytes.erase(size);
    return bytes;
}

// Returns the key bytes that follow `prefix` in the DER structure `der`, which must hold
// `keyBytes` of them; throws "not an Ed25519 key" when it is not that structure.
std::string keyAfter(std::string_view der, std::string_view prefix, std::size_t keyBytes) {
    if (der.size() != prefix.size() + keyBytes || !consume(der, prefix)) {
        detail::fail(TZO_FI_KEY_NOT_ED25519);
    }
    return std::string(der.data(), der.size());
}

// Returns `bytes` as lower-case hexadecimal digits, two for each byte.
std::string hexOf(const unsigned char* bytes, std::size_t size) {
    char hex[2 * crypto_sign_BYTES + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, size);
    return std::string(hex, 2 * size);
}

// Returns the id of the raw public key `raw`.
std::string keyIdOf(const std::string& raw) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
    return hexOf(digest, kKeyIdBytes);
}

// Returns true when `hex` is the lower-case hexadecimal digits of `bytes` bytes, which it then
// decodes into `decoded`.
bool fromHex(std::string_view hex, unsigned char* decoded, std::size_t bytes) {
    if (hex.size() != 2 * bytes || hex.find_first_not_of(kHexDigits) != std::string_view::npos) {
        return false;
    }
    sodium_hex2bin(decoded, bytes, hex.data(), hex.size(), nullptr, nullptr, nullptr);
    return true;
}

// Returns true when the line of `text` at its start begins with `lineStart`; then sets `rest`
// to what follows `lineStart` on that line, without its LF, and drops the line from `text`.
bool takeLine(std::string_view& text, std::string_view lineStart, std::string_view& rest) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos || head(text, lineStart.size()) != lineStart) {
        return false;
    }
    rest = head(text, end);
    rest.remove_prefix(lineStart.size());
    text.remove_prefix(end + 1);
    return true;
}

// The content of a Signature section.
struct SignatureLines {
    std::string_view keyId;                      // as written: hexadecimal digits
    unsigned char value[crypto_sign_BYTES] = {}; // decoded: the bytes of the signature
};

// Returns the key id and the signature that the Signature section text `text` holds. Throws
// unless it is exactly the three lines Type=ed25519, KeyId=... and Value=... .
SignatureLines parseSection(std::string_view text) {
    std::string_view type;
    std::string_view value;
    SignatureLines parsed;
    if (!takeLine(text, kTypeStart, type) || !takeLine(text, kKeyIdStart, parsed.keyId) ||
        !takeLine(text, kValueStart, value) || !text.empty()) {
        detail::fail(TZO_FI_SIGNATURE_MALFORMED);
    }
    if (type != kTypeLine + sizeof kTypeStart - 1) {
        detail::fail(TZO_FI_SIGNATURE_TYPE);
    }
    unsigned char keyId[kKeyIdBytes];
    if (!fromHex(parsed.keyId, keyId, kKeyIdBytes)) {
        detail::fail(TZO_FI_SIGNATURE_KEY_ID);
    }
    if (!fromHex(value, parsed.value, crypto_sign_BYTES)) {
        detail::fail(TZO_FI_SIGNATURE_VALUE);
    }
    return parsed;
}

// Returns the key of `keys` whose id is `keyId`. Throws naming `keyId` and the ids of `keys`
// when there is none.
const PublicKey& keyWithId(const std::vector<PublicKey>& keys, std::string_view keyId) {
    for (const PublicKey& key : keys) {
        if (key.id() == keyId) {
            return key;
        }
    }
    std::string message = detail::messageOf(TZO_FI_SIGNATURE_OTHER_KEY);
    message.append(": the data's KeyId is ").append(keyId.data(), keyId.size());
    message.append(", the keys given are ").append(keys.empty() ? "none" : "");
    const char* separator = "";
    for (const PublicKey& key : keys) {
        message.append(separator).append(key.id());
        separator = ", ";
    }
    throw detail::Error(TZO_FI_SIGNATURE_OTHER_KEY, message);
}

// Returns the text of `section` of `index`, which it refers to.
std::string_view textOf(const SectionIndex& index, const SectionIndex::Entry& section) {
    return {index.data().data() + section.bodyBegin, section.bodyEnd - section.bodyBegin};
}

// Returns the message that a signature of the Checksum section text `checksumText` signs.
std::string signedMessage(std::string_view checksumText) {
    std::string message = kSignedMessagePrefix;
    return message.append(checksumText.data(), checksumText.size());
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
    if (std::string_view(pem).find("PRIVATE KEY-----") != std::string_view::npos) {
        detail::fail(TZO_FI_KEY_PRIVATE);
    }
    const std::optional<std::string> der = pemContent(pem, "PUBLIC KEY");
    if (!der) {
        detail::fail(TZO_FI_KEY_NOT_PEM);
    }
    m_raw = keyAfter(*der, {kPublicKeyDerPrefix, sizeof kPublicKeyDerPrefix - 1},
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
    std::string_view pemText = pem;
    if (consume(pemText, "-----BEGIN ENCRYPTED PRIVATE KEY-----")) {
        detail::fail(TZO_FI_SIGNING_KEY_ENCRYPTED);
    }
    std::optional<std::string> der = pemContent(pem, "PRIVATE KEY");
    if (!der) {
        detail::fail(TZO_FI_SIGNING_KEY_NOT_PEM);
    }
    std::string seed;
    try {
        seed = keyAfter(*der, {kPrivateKeyDerPrefix, sizeof kPrivateKeyDerPrefix - 1},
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
    const std::string message = signedMessage(checksumText);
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
    const SignatureLines lines = parseSection(textOf(index, *signature));
    const PublicKey& key = keyWithId(keys, lines.keyId);
    const SectionIndex::Entry* checksum = index.find(kChecksumSection);
    if (checksum == nullptr || !checksum->ended) {
        detail::fail(TZO_FI_SIGNATURE_NO_CHECKSUM);
    }
    const std::string message = signedMessage(textOf(index, *checksum));
    if (crypto_sign_verify_detached(
            lines.value, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
            reinterpret_cast<const unsigned char*>(key.raw().data())) != 0) {
        detail::fail(TZO_FI_SIGNATURE_MISMATCH);
    }
    return key;
}

} // namespace tzo::factoryinfo
