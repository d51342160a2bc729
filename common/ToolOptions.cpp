/*
 * Turns a tool's command line into parsed options, and what goes wrong there into plain words.
 * ParseToolCommandLine leads: it replaces old spellings first, hands the result to the parser, and
 * when that throws an error it searches its own copy of the arguments for an unknown option, or
 * else rewords the parser's message. The helpers look names up in app, so a tool must have added
 * its options before it calls in here. The one lasting state is the constant table of old
 * spellings.
 */
#include "common/ToolOptions.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

#include "common/Version.h"

namespace {

// The value name an option shows in the help: the name the tool gave, else one for its type (a
// whole number N, a number X), or its choices (a|b|c); what the checks add to the type is left out,
// since the help text says it in words.
std::string ValueName(const CLI::Option* pOption)
{
    const std::string strFull = pOption->get_type_name();
    // The parser adds its checks after a colon, so "INT:INT in [1 - 10]" is cut to "INT"; without
    // a colon the whole name stays.
    const std::string strBase = strFull.substr(0, strFull.find(':'));
    if (strBase == "INT" || strBase == "UINT") {
        return "N";
    }
    if (strBase == "FLOAT") {
        return "X";
    }
    if (strBase == "TEXT") {
        // "TEXT:{low,high}" becomes "low|high". Without a '{' both searches give npos and TEXT
        // itself is returned.
        const size_t iOpen = strFull.find('{');
        const size_t iClose = strFull.find('}', iOpen);
        if (iOpen != std::string::npos && iClose != std::string::npos) {
            std::string strChoices = strFull.substr(iOpen + 1, iClose - iOpen - 1);
            std::replace(strChoices.begin(), strChoices.end(), ',', '|');
            return strChoices;
        }
    }
    return strBase;
}

class CValueNameFormatter : public CLI::Formatter {
public:
    std::string make_option_opts(const CLI::Option* pOption) const override
    {
        if (!pOption->get_option_text().empty()) {
            return " " + pOption->get_option_text();
        }
        std::ostringstream oss;
        // A type size of 0 marks a flag, which takes no value and so shows none of this.
        if (pOption->get_type_size() != 0) {
            // A positional's own name (TRAINING_FILE, RESULT_DIR) already says what to give.
            const std::string strName = pOption->nonpositional() ? ValueName(pOption) : "";
            if (!strName.empty()) {
                oss << " " << strName;
            }
            if (!pOption->get_default_str().empty()) {
                oss << " (default " << pOption->get_default_str() << ")";
            }
            if (pOption->get_expected_max() == CLI::detail::expected_max_vector_size) {
                oss << " ...";
            }
            if (pOption->get_required()) {
                oss << " (required)";
            }
        }
        return oss.str();
    }
};

std::string Lowered(std::string str)
{
    for (char& c : str) {
        // tolower is undefined for a negative char, hence the cast to unsigned char first.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return str;
}

// Counts the fewest insertions, deletions and replacements that turn a into b, keeping a single
// row of the table. Before pass i, vRow[j] is the distance from the first i - 1 letters of a to
// the first j of b. Two swapped letters cost 2, so "--fasat" to "--fasta" gives 2.
size_t EditDistance(const std::string& a, const std::string& b)
{
    std::vector<size_t> vRow(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) {
        vRow[j] = j;
    }
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t iDiagonal = vRow[0];
        vRow[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // Saved before it is overwritten, because it is the diagonal value of the next column.
            const size_t iAbove = vRow[j];
            vRow[j] = std::min({vRow[j] + 1, vRow[j - 1] + 1, iDiagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            iDiagonal = iAbove;
        }
    }
    return vRow[b.size()];
}

// Every name of every option of app, as given on the command line ("--fasta", "-o").
std::vector<std::string> OptionNames(const CLI::App& app)
{
    std::vector<std::string> vNames;
    for (const CLI::Option* pOption : app.get_options()) {
        for (const std::string& strName : pOption->get_lnames()) {
            vNames.push_back("--" + strName);
        }
        for (const std::string& strName : pOption->get_snames()) {
            vNames.push_back("-" + strName);
        }
    }
    return vNames;
}

// A number such as -1 or -0.5 is a value, not an option.
bool IsNumber(const std::string& str)
{
    // Only the second character is tested; the caller has already made sure that the first is '-'.
    return str.size() > 1 && (std::isdigit(static_cast<unsigned char>(str[1])) || str[1] == '.');
}

} // namespace

void NameOptionValues(CLI::App& app, const std::vector<std::pair<std::string, std::string>>& vNames)
{
    for (const auto& [strOption, strValueName] : vNames) {
        // A name that app does not have is passed over without an error.
        if (CLI::Option* pOption = app.get_option_no_throw(strOption)) {
            pOption->type_name(strValueName);
        }
    }
}

const std::vector<COldSpelling>& OldOptionSpellings()
{
    // The cleavage trainer once took the parameter file's key names; the identifier rule and the
    // output had other names in some tools.
    static const std::vector<COldSpelling> s_vSpellings = {
        {"--MinLeft", "--min-left"},
        {"--MinRight", "--min-right"},
        {"--MaxMiss", "--max-miss"},
        {"--MinMiss", "--min-miss"},
        {"--MaxLeft", "--max-left"},
        {"--MaxRight", "--max-right"},
        {"--IfExistContaminantProtein", "--drop-contaminants"},
        {"--PrefixOfContaminantProtein", "--contaminant-prefix"},
        {"--identifier-rule", "--rule"},
        {"--output-dir", "--output"},
    };
    return s_vSpellings;
}

std::vector<std::string> WithCurrentSpellings(const CLI::App& app, int argc, char** argv, std::ostream& err)
{
    std::vector<std::string> vArgs;
    std::set<std::string> setNoted;
    bool bOptionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string strArg = argv[i];
        // Set by "--" itself and kept from then on: what follows passes unchanged, even if it
        // looks like an old spelling.
        bOptionsEnded = bOptionsEnded || strArg == "--";
        for (const COldSpelling& spelling : OldOptionSpellings()) {
            const std::string strOld = spelling.m_pOld;
            // The "=" keeps a longer name such as "--MinLeftover" from matching "--MinLeft".
            const bool bMatches = strArg == strOld || strArg.rfind(strOld + "=", 0) == 0;
            // When app lacks the new name the argument stays as typed, so a later error names what
            // the user wrote.
            if (bOptionsEnded || !bMatches || app.get_option_no_throw(spelling.m_pNew) == nullptr) {
                continue;
            }
            // What follows the old name is kept: "--MinLeft=2" without its first 9 characters
            // leaves "=2", which gives "--min-left=2".
            strArg = spelling.m_pNew + strArg.substr(strOld.size());
            if (setNoted.insert(strOld).second) {
                err << "Note:\t" << strOld << " is now spelt " << spelling.m_pNew
                    << "; the old spelling is still read for a while.\n";
            }
            break;
        }
        vArgs.push_back(strArg);
    }
    return vArgs;
}

// Takes the smallest distance over the option names, the first one on a tie, and drops it if it is
// too far off. iBest means nothing until strBest is filled, so the loop tests strBest first.
std::string ClosestOption(const CLI::App& app, const std::string& strName)
{
    const std::string strWanted = Lowered(strName.substr(0, strName.find('=')));
    std::string strBest;
    size_t iBest = 0;
    for (const std::string& strOption : OptionNames(app)) {
        if (strOption.size() < 3) {
            continue; // one letter is no evidence of what was meant
        }
        // The same words in another case or with the hyphens left out count as the nearest.
        std::string strBare = Lowered(strOption);
        strBare.erase(std::remove(strBare.begin(), strBare.end(), '-'), strBare.end());
        std::string strWantedBare = strWanted;
        strWantedBare.erase(std::remove(strWantedBare.begin(), strWantedBare.end(), '-'), strWantedBare.end());
        const size_t iDistance = strBare == strWantedBare ? 0 : EditDistance(strWanted, Lowered(strOption));
        if (strBest.empty() || iDistance < iBest) {
            strBest = strOption;
            iBest = iDistance;
        }
    }
    // Near means a slip of a few letters, not another word.
    const size_t iNear = std::max<size_t>(2, strWanted.size() / 3);
    // "--fasat" has 7 characters, so max(2, 7 / 3) = 2 edits are allowed and "--fasta" is still
    // found; a name of 12 characters allows 4.
    return !strBest.empty() && iBest <= iNear ? strBest : "";
}

std::vector<std::string> UnknownOptions(const CLI::App& app, const std::vector<std::string>& vArgs)
{
    std::vector<std::string> vUnknown;
    for (const std::string& strArg : vArgs) {
        if (strArg == "--") {
            break;
        }
        // A lone "-", plain values and negative numbers name no option.
        if (strArg.size() < 2 || strArg[0] != '-' || IsNumber(strArg)) {
            continue;
        }
        // "--name=value" and "-ovalue" name the option before the value.
        const std::string strName = strArg[1] == '-' ? strArg.substr(0, strArg.find('=')) : strArg.substr(0, 2);
        if (app.get_option_no_throw(strName) == nullptr && strName != "--help" && strName != "-h") {
            vUnknown.push_back(strName);
        }
    }
    return vUnknown;
}

// A pattern must match the whole message, and a message that fits none comes back unchanged, so an
// unfamiliar wording loses only the plainer text.
std::string PlainOptionError(const std::string& strMessage)
{
    std::smatch match;
    if (std::regex_match(strMessage, match, std::regex(R"((\S+): \d+ required \S+ missing)"))) {
        return match[1].str() + " needs a value";
    }
    if (std::regex_match(strMessage, match, std::regex(R"((\S+): At Most 1 required but received (\d+))"))) {
        return match[1].str() + " is given " + match[2].str() + " times; give it once";
    }
    if (std::regex_match(strMessage, match, std::regex(R"(The following arguments? (?:was|were) not expected: (.*))"))) {
        return "unexpected argument: " + match[1].str();
    }
    // "--folds: Value 0 not in range 2 to 10" becomes "--folds 0: give a value from 2 to 10".
    if (std::regex_match(strMessage, match, std::regex(R"((\S+): Value (.*) not in range (\S+) to (\S+))"))) {
        return match[1].str() + " " + match[2].str() + ": give a value from " + match[3].str() + " to " + match[4].str();
    }
    if (std::regex_match(strMessage, match, std::regex(R"((\S+): (.*) not in \{(.*)\})"))) {
        std::string strChoices = match[3].str();
        // The search resumes at i + 2, past the comma and blank just written; resuming at i would
        // find the same comma forever.
        for (size_t i = strChoices.find(','); i != std::string::npos; i = strChoices.find(',', i + 2)) {
            strChoices.replace(i, 1, ", ");
        }
        return match[1].str() + " " + match[2].str() + ": give one of " + strChoices;
    }
    return strMessage;
}

// The name, formatter, version flag and help text are set before the parse, since a help or
// version request is answered from its exception. app must still have its help flag, whose pointer
// is used without a check. iStatus is set only when the result is false.
bool ParseToolCommandLine(CLI::App& app, int argc, char** argv, std::ostream& out, int& iStatus)
{
    const std::string strProgram = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "";
    app.name(strProgram);
    app.formatter(std::make_shared<CValueNameFormatter>());
    app.set_version_flag("-V,--version", VersionText(strProgram), "print the program's name and version, then end");
    app.get_help_ptr()->description("print this help, then end");
    std::vector<std::string> vArgs = WithCurrentSpellings(app, argc, argv, std::cerr);
    // The parser consumes vArgs, which is reversed by then; UnknownOptions needs the full list in
    // its typed order.
    const std::vector<std::string> vGiven = vArgs;
    try {
        std::reverse(vArgs.begin(), vArgs.end()); // the parser takes the arguments last first
        app.parse(vArgs);
        return true;
    } catch (const CLI::ParseError& e) {
        // The parser throws for --help and --version too, with the exit code Success; exit then
        // prints the text to out.
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
            iStatus = app.exit(e, out, std::cerr);
            return false;
        }
        // An unknown option is the likeliest slip, and the parser may have tripped over it first in
        // another way (a required option then missing): it is named first.
        std::string strMessage;
        const std::vector<std::string> vUnknown = UnknownOptions(app, vGiven);
        if (!vUnknown.empty()) {
            const std::string strClosest = ClosestOption(app, vUnknown.front());
            strMessage =
                "unknown option " + vUnknown.front() + (strClosest.empty() ? "" : "; did you mean " + strClosest + "?");
        } else {
            strMessage = PlainOptionError(e.what());
        }
        std::cerr << "Error:\t" << strMessage << "\nRun " << strProgram << " --help for the options.\n";
        iStatus = 2;
        return false;
    }
}
