// The output floor of a run: the least time any implementation needs to produce the numbers of the
// run's largest files. Reads the values of the given tab-separated files (not timed), then times
// formatting them again with std::to_chars (%.6g form) and writing them, a tab or line feed after
// each, to a scratch file in the same directory. Prints the values, bytes and seconds.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct CFloor {
    long long m_iValues = 0;
    long long m_iBytes = 0;
    double m_dSeconds = 0.0;
};

// Formats and writes one block of values; only this part is timed.
void WriteBlock(const std::vector<double>& vValues, const std::vector<char>& vSeparators, std::FILE* pOut,
                std::string& strBuffer, CFloor& floor)
{
    const auto start = std::chrono::steady_clock::now();
    strBuffer.clear();
    char acNumber[32];
    for (size_t i = 0; i < vValues.size(); ++i) {
        const double d = vValues[i];
        char* pEnd = d != d ? std::strcpy(acNumber, "nan") + 3
                            : std::to_chars(acNumber, acNumber + sizeof(acNumber), d, std::chars_format::general, 6).ptr;
        strBuffer.append(acNumber, pEnd);
        strBuffer.push_back(vSeparators[i]);
    }
    std::fwrite(strBuffer.data(), 1, strBuffer.size(), pOut);
    floor.m_dSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    floor.m_iValues += static_cast<long long>(vValues.size());
    floor.m_iBytes += static_cast<long long>(strBuffer.size());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "Usage: output-floor FILE...\n");
        return 1;
    }
    CFloor total;
    for (int iArg = 1; iArg < argc; ++iArg) {
        const std::string strPath = argv[iArg];
        std::FILE* pIn = std::fopen(strPath.c_str(), "rb");
        if (pIn == nullptr) {
            std::fprintf(stderr, "Cannot open %s\n", strPath.c_str());
            return 1;
        }
        const std::string strScratch = strPath + ".floor";
        std::FILE* pOut = std::fopen(strScratch.c_str(), "wb");
        if (pOut == nullptr) {
            std::fprintf(stderr, "Cannot create %s\n", strScratch.c_str());
            return 1;
        }
        std::vector<double> vValues;
        std::vector<char> vSeparators;
        std::string strBuffer;
        std::string strField;
        CFloor floor;
        auto flush = [&] {
            WriteBlock(vValues, vSeparators, pOut, strBuffer, floor);
            vValues.clear();
            vSeparators.clear();
        };
        int c;
        while ((c = std::fgetc(pIn)) != EOF) {
            if (c == '\t' || c == '\n') {
                if (!strField.empty()) {
                    vValues.push_back(std::strtod(strField.c_str(), nullptr));
                    vSeparators.push_back(static_cast<char>(c));
                    strField.clear();
                }
                if (vValues.size() >= (1u << 20)) {
                    flush();
                }
            } else {
                strField.push_back(static_cast<char>(c));
            }
        }
        flush();
        std::fclose(pIn);
        const auto closeStart = std::chrono::steady_clock::now();
        std::fclose(pOut);
        floor.m_dSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - closeStart).count();
        std::remove(strScratch.c_str());
        std::printf("%s: %lld values, %lld bytes, %.3f s\n", strPath.c_str(), floor.m_iValues, floor.m_iBytes,
                    floor.m_dSeconds);
        total.m_iValues += floor.m_iValues;
        total.m_iBytes += floor.m_iBytes;
        total.m_dSeconds += floor.m_dSeconds;
    }
    std::printf("floor: %lld values, %lld bytes, %.3f s\n", total.m_iValues, total.m_iBytes, total.m_dSeconds);
    return 0;
}
