/*
 * Reads signing keys from text, makes new ones and looks them up by id. FromFile and
 * FromEnvironment only fetch the text; Parse cuts it into items, and ParseItem checks each one and
 * adds it to the list. One bad item fails the whole parse, and so does an empty list, so a parsed
 * set has a first key for Current to return. The order of the text is kept, since it decides which
 * key signs.
 */
#include "SigningKeys.h"

#include <sodium.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Crypto.h"

namespace pellumo::api {

namespace {

// The characters allowed here leave out blanks, commas and line breaks, so an id cannot be
// mistaken for a separator in the key list.
bool ValidId(std::string_view id) {
  if (id.empty() || id.size() > SigningKeys::kMaxIdLength) return false;
  for (char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Line feeds are not trimmed because Parse already splits on them; trimming the carriage return
// lets text with CRLF line ends be read.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// One "<id> <secret>" item; false with *error naming what is wrong (never the secret itself).
bool ParseItem(std::string_view item, int number, std::vector<SigningKey>* keys, std::string* error) {
  const size_t space = item.find_first_of(" \t");
  const std::string_view id = item.substr(0, space);
  // With no blank in the item, all of it is the id and no secret text remains, which the length
  // check below refuses.
  const std::string_view secretText = space == std::string_view::npos ? "" : Trim(item.substr(space));
  if (!ValidId(id)) {
    *error = "signing key " + std::to_string(number) + ": the id must be 1 to 16 of A-Z a-z 0-9 _ -";
    return false;
  }
  for (const SigningKey& key : *keys) {
    if (key.id == id) {
      *error = "signing key id \"" + std::string(id) + "\" appears twice";
      return false;
    }
  }
  std::optional<std::string> secret = FromBase64Url(secretText);
  if (!secret || secret->size() != SigningKeys::kSecretBytes) {
    *error = "signing key \"" + std::string(id) + "\": the secret must be 32 bytes in base64url";
    return false;
  }
  keys->push_back({std::string(id), std::move(*secret)});
  return true;
}

}  // namespace

std::optional<SigningKeys> SigningKeys::Parse(std::string_view text, std::string* error) {
  std::vector<SigningKey> keys;
  int number = 0;
  while (!text.empty()) {
    const size_t end = text.find_first_of("\n,");
    const std::string_view item = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (item.empty() || item.front() == '#') continue;
    // Only real items are counted, so the number in an error is not a line number.
    if (!ParseItem(item, ++number, &keys, error)) {
      // These keys never reach a SigningKeys, whose destructor would wipe them, so it is done
      // here.
      for (SigningKey& key : keys) sodium_memzero(key.secret.data(), key.secret.size());
      return std::nullopt;
    }
  }
  if (keys.empty()) {
    *error = "no signing key given";
    return std::nullopt;
  }
  return SigningKeys(std::move(keys));
}

std::optional<SigningKeys> SigningKeys::FromFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read the signing keys file " + path;
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string contents = text.str();
  std::optional<SigningKeys> keys = Parse(contents, error);
  sodium_memzero(contents.data(), contents.size());
  return keys;
}

std::optional<SigningKeys> SigningKeys::FromEnvironment(const char* variable, std::string* error) {
  const char* value = std::getenv(variable);
  if (value == nullptr || *value == '\0') {
    *error = std::string("the environment variable ") + variable + " is not set";
    return std::nullopt;
  }
  return Parse(value, error);
}

std::string SigningKeys::NewKeyLine(std::string_view id) {
  // libsodium has to be initialised before its random generator is used.
  EnsureSodium();
  std::string secret(kSecretBytes, '\0');
  randombytes_buf(secret.data(), secret.size());
  std::string line = std::string(id) + " " + Base64Url(secret);
  sodium_memzero(secret.data(), secret.size());
  return line;
}

SigningKeys::~SigningKeys() {
  for (SigningKey& key : keys_) sodium_memzero(key.secret.data(), key.secret.size());
}

const SigningKey* SigningKeys::Find(std::string_view id) const {
  for (const SigningKey& key : keys_) {
    // The pointer leads into keys_, so it is good only while this object lives and is not assigned
    // to.
    if (key.id == id) return &key;
  }
  return nullptr;
}

}  // namespace pellumo::api
