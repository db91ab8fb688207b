// libFuzzer target: the registry's .reg format alone, on bytes in memory. The
// input is a kind byte, a key's path (its parts below HKEY_CLASSES_ROOT, as a
// program names them), a value and the bytes of a file, the path and the value
// each a length byte and its bytes. A kind with its low bit set makes a large
// file out of a small input: a prefix, a fragment repeated up to 65,535 times
// (a megabyte at most: deep section headers, many keys, long lines) and the
// rest; reading it must cost time and memory in proportion, which the fuzzer's
// time and memory limits check. The file must read without a crash and give back its bytes
// when encoded again; storing the value must give a file that reads the value
// back, keeps every other key's value and its encoding, or starts afresh
// (setting the old bytes aside only when they were something).
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>

#include "src/registry_format.h"

namespace {

using namespace winapi::reg;

// Length byte, then that many bytes (fewer at the input's end).
std::string field(const uint8_t *&data, size_t &size) {
    if (size == 0) return {};
    size_t length = data[0];
    ++data, --size;
    if (length > size) length = size;
    std::string out(reinterpret_cast<const char *>(data), length);
    data += length, size -= length;
    return out;
}

void fail(const char *what) {
    fprintf(stderr, "fuzz_registry: %s\n", what);
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t kind = size ? data[0] : 0;
    if (size) ++data, --size;
    // The path as RegSetValueA makes it: empty parts dropped, no line breaks,
    // plain text only.
    const std::string parts = field(data, size);
    std::string path = "HKEY_CLASSES_ROOT";
    std::string part;
    for (size_t i = 0; i <= parts.size(); ++i) {
        if (i < parts.size() && parts[i] != '\\') {
            part += parts[i];
            continue;
        }
        if (!part.empty()) path += "\\" + part;
        part.clear();
    }
    if (parts.find_first_of("\r\n") != std::string::npos || !isPlainText(path)) return 0;
    const std::string value = field(data, size);
    std::string file;
    if (kind & 1) {
        file = field(data, size);
        const std::string fragment = field(data, size);
        size_t count = size >= 2 ? size_t(data[0]) | size_t(data[1]) << 8 : 0;
        if (size >= 2) data += 2, size -= 2;
        if (!fragment.empty()) count = std::min(count, (size_t(1) << 20) / fragment.size());
        for (size_t i = 0; i < count; ++i) file += fragment;
    }
    file.append(reinterpret_cast<const char *>(data), size);

    Document doc = decode(file);
    if (encode(Document(doc)) != file) fail("the bytes do not encode back");
    std::optional<Hive> before = parseHive(doc.text);

    Edit edit = storeDefaultValue(file, path, value);
    Document written = decode(edit.bytes);
    std::optional<Hive> after = parseHive(written.text);
    if (!after) fail("the edited file does not read");
    const KeyState *stored = after->find(path);
    if (!stored || stored->text != value) fail("the value does not read back");
    const bool blank = doc.text.find_first_not_of(" \t\r\n") == std::string::npos && doc.trailer.empty();
    if (edit.setAside != (!before && !blank))
        fail("set aside when it should not be, or not when it should");
    if (!before) return 0;
    if (written.encoding != doc.encoding) fail("the encoding changed");
    const std::string changed = normalized(path);
    for (const auto &[key, state] : before->keys) {
        if (key == changed) continue;
        auto found = after->keys.find(key);
        if (found == after->keys.end() || found->second.text != state.text) fail("another key's value changed");
    }
    return 0;
}
