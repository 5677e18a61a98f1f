#pragma once
// A devserver on port 0 over a temporary root with a few known files.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "devserver/dev_server.h"
#include "support/temp_dir.h"

namespace devserver_test {

// Bytes that differ from offset to offset, so a wrong slice shows.
inline std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return bytes;
}

class ServerFixture : public ::testing::Test {
  protected:
    static constexpr size_t kBigSize = 100000;

    void SetUp() override {
        m_big = Pattern(kBigSize);
        m_temp.Write("root/Android/big.bin", m_big);
        m_temp.Write("root/Android/small.txt", "hello devserver");
        m_temp.Write("root/Android/empty.bin", "");
    }

    // Starts the server; tests adjust `m_options` first.
    void StartServer() {
        m_options.root = m_temp.path() / "root";
        m_server = std::make_unique<devserver::DevServer>(m_options);
        ASSERT_EQ(m_server->Start(), "");
    }

    std::string Url(const std::string& path) const { return m_server->BaseUrl() + path; }

    testing_support::TempDir m_temp;  // the served root is its folder "root"
    std::string m_big;
    devserver::Options m_options;
    std::unique_ptr<devserver::DevServer> m_server;
};

}  // namespace devserver_test
