// The output floor of a run: the least time any implementation needs to produce the numbers of the
// run's largest files. Reads the values of the given tab-separated files (not timed), then times
// formatting them again with std::to_chars (%.6g form) and writing them, each with the separator that
// followed it, to a scratch file in the same directory (removed at the end). Prints the values, bytes
// and seconds.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// The separator code of a value followed by a tab and the line feed.
constexpr char kTabLineFeed = 'T';

struct CFloor {
    long long m_iValues = 0;
    long long m_iBytes = 0;
    double m_dSeconds = 0.0;    // wall time
    double m_dCpuSeconds = 0.0; // processor time of this process (user and system), steadier on shared cores
    // The writing alone (the bytes already formatted): what even a free formatter would still cost.
    double m_dWriteSeconds = 0.0;
    double m_dWriteCpuSeconds = 0.0;

    void Add(const CFloor& other)
    {
        m_iValues += other.m_iValues;
        m_iBytes += other.m_iBytes;
        m_dSeconds += other.m_dSeconds;
        m_dCpuSeconds += other.m_dCpuSeconds;
        m_dWriteSeconds += other.m_dWriteSeconds;
        m_dWriteCpuSeconds += other.m_dWriteCpuSeconds;
    }
};

double CpuSeconds()
{
    timespec time;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + 1e-9 * static_cast<double>(time.tv_nsec);
}

// Formats and writes one block of values; only this part is timed.
void WriteBlock(const std::vector<double>& vValues, const std::vector<char>& vSeparators, std::FILE* pOut,
                std::string& strBuffer, CFloor& floor)
{
    const auto start = std::chrono::steady_clock::now();
    const double dCpuStart = CpuSeconds();
    strBuffer.clear();
    char acNumber[32];
    for (size_t i = 0; i < vValues.size(); ++i) {
        const double d = vValues[i];
        char* pEnd = d != d ? std::strcpy(acNumber, "nan") + 3
                            : std::to_chars(acNumber, acNumber + sizeof(acNumber), d, std::chars_format::general, 6).ptr;
        strBuffer.append(acNumber, pEnd);
        if (vSeparators[i] == kTabLineFeed) {
            strBuffer.append("\t\n", 2);
        } else {
            strBuffer.push_back(vSeparators[i]);
        }
    }
    const auto writeStart = std::chrono::steady_clock::now();
    const double dWriteCpuStart = CpuSeconds();
    if (std::fwrite(strBuffer.data(), 1, strBuffer.size(), pOut) != strBuffer.size()) {
        std::fprintf(stderr, "Cannot write the scratch file\n");
        std::exit(1);
    }
    const auto end = std::chrono::steady_clock::now();
    const double dCpuEnd = CpuSeconds();
    floor.m_dSeconds += std::chrono::duration<double>(end - start).count();
    floor.m_dCpuSeconds += dCpuEnd - dCpuStart;
    floor.m_dWriteSeconds += std::chrono::duration<double>(end - writeStart).count();
    floor.m_dWriteCpuSeconds += dCpuEnd - dWriteCpuStart;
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
        // Each value keeps the separator that followed it: a tab, a line feed, or a tab and a line feed
        // (rows that end with a tab), so the scratch file has the same layout as the original.
        std::vector<char> vBlock(1 << 20);
        size_t iRead;
        while ((iRead = std::fread(vBlock.data(), 1, vBlock.size(), pIn)) > 0) {
            for (size_t i = 0; i < iRead; ++i) {
                const char c = vBlock[i];
                if (c != '\t' && c != '\n') {
                    strField.push_back(c);
                    continue;
                }
                if (!strField.empty()) {
                    vValues.push_back(std::strtod(strField.c_str(), nullptr));
                    vSeparators.push_back(c);
                    strField.clear();
                } else if (c == '\n' && !vSeparators.empty() && vSeparators.back() == '\t') {
                    vSeparators.back() = kTabLineFeed;
                }
                if (c == '\n' && vValues.size() >= (1u << 20)) {
                    flush();
                }
            }
        }
        flush();
        std::fclose(pIn);
        const auto closeStart = std::chrono::steady_clock::now();
        const double dCpuCloseStart = CpuSeconds();
        if (std::fclose(pOut) != 0) {
            std::fprintf(stderr, "Cannot write %s\n", strScratch.c_str());
            return 1;
        }
        const double dCloseSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - closeStart).count();
        const double dCloseCpuSeconds = CpuSeconds() - dCpuCloseStart;
        floor.m_dSeconds += dCloseSeconds;
        floor.m_dCpuSeconds += dCloseCpuSeconds;
        floor.m_dWriteSeconds += dCloseSeconds;
        floor.m_dWriteCpuSeconds += dCloseCpuSeconds;
        std::remove(strScratch.c_str());
        std::printf("%s: %lld values, %lld bytes, %.3f s, %.3f s CPU; writing alone %.3f s, %.3f s CPU\n", strPath.c_str(),
                    floor.m_iValues, floor.m_iBytes, floor.m_dSeconds, floor.m_dCpuSeconds, floor.m_dWriteSeconds,
                    floor.m_dWriteCpuSeconds);
        total.Add(floor);
    }
    std::printf("floor: %lld values, %lld bytes, %.3f s, %.3f s CPU; writing alone %.3f s, %.3f s CPU\n", total.m_iValues,
                total.m_iBytes, total.m_dSeconds, total.m_dCpuSeconds, total.m_dWriteSeconds, total.m_dWriteCpuSeconds);
    return 0;
}
