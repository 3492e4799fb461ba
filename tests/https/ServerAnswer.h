// What the HTTPS test server (tests/https/server.py) answers: the tests write it to the scenario
// file that the server reads at every request.
#pragma once

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace test_server {

struct Answer {
    std::string body;  // the exact bytes, before any compression
    std::optional<std::string> contentType = "text/plain; charset=utf-8";  // none: no header
    bool gzip = false;  // sent compressed, with "Content-Encoding: gzip"
    int status = 200;
    std::string reason = "OK";
    int redirects = 0;                  // answered with this many redirects first
    bool untrustedCertificate = false;  // a certificate from an authority nobody trusts
    int trickleMs = 0;                  // the body a little at a time, this far apart
    int trickleBytes = 1;               // that many bytes at a time
    bool contentLength = true;          // false: no Content-Length, the body ends at the close
};

inline std::string JsonString(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

inline std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

inline std::string Json(const Answer& answer) {
    std::string json = "{\"body_hex\": " + JsonString(Hex(answer.body)) + ", \"content_type\": " +
                       (answer.contentType ? JsonString(*answer.contentType) : "null") +
                       ", \"status\": " + std::to_string(answer.status) +
                       ", \"reason\": " + JsonString(answer.reason) +
                       ", \"redirects\": " + std::to_string(answer.redirects) +
                       ", \"trickle_ms\": " + std::to_string(answer.trickleMs) +
                       ", \"trickle_bytes\": " + std::to_string(answer.trickleBytes) +
                       ", \"content_length\": " + (answer.contentLength ? "true" : "false");
    if (answer.gzip) json += ", \"content_encoding\": \"gzip\"";
    if (answer.untrustedCertificate) json += ", \"certificate\": \"untrusted\"";
    return json + "}\n";
}

// Replaces the scenario file in one step: the server reads it at every request and must never
// see half of it.
inline bool WriteScenario(const std::filesystem::path& file, const Answer& answer) {
    std::filesystem::path part = file;
    part += L".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << Json(answer);
        if (!out.flush()) return false;
    }
    return MoveFileExW(part.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

}  // namespace test_server
