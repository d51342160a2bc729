#pragma once
// A stream buffer that drops everything: the run log of the reused stages, for tools that keep none.
#include <streambuf>

class CNullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};
