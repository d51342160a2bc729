/*
 * Supplies the masses and the m/z arithmetic behind the assay's precursors and fragments.
 * CResidueMasses::Load opens a tab-separated table and Read checks it in full before handing it
 * out, so the calculations can take the 20 residues, water, proton and carbamidomethyl as present
 * and positive. ResidueSum is the common base: PrecursorMz and SelectTransitions add water and
 * protons to it.
 */
#include "assay/PeptideMasses.h"

#include <fstream>

#include "assay/AssayRules.h"
#include "common/Text.h"

CResidueMasses CResidueMasses::Read(std::istream& is, const std::string& strPath)
{
    CResidueMasses masses;
    std::array<bool, 256> abResidueSeen{};
    bool bWater = false;
    bool bProton = false;
    bool bCarbamidomethyl = false;
    bool bHeaderSeen = false;
    std::string strLine;
    size_t iLine = 0;
    std::vector<std::string> vFields;
    while (ReadTextLine(is, strLine)) {
        // Blank and comment lines are counted too, so the number in a message is the line's place
        // in the file.
        ++iLine;
        if (strLine.empty() || strLine[0] == '#') {
            continue;
        }
        SplitString(strLine, '\t', vFields);
        // Only the first line that is neither blank nor a comment may be a header. If it is not
        // one, it is read as data, so a table without a header works.
        if (!bHeaderSeen) {
            bHeaderSeen = true;
            if (vFields.size() == 2 && vFields[0] == "Name") {
                continue;
            }
        }
        const std::string strWhere = strPath + " line " + std::to_string(iLine);
        if (vFields.size() != 2) {
            throw CAssayError(strWhere + ": expected a name and a mass separated by a tab");
        }
        double dMass = 0.0;
        try {
            size_t iUsed = 0;
            dMass = std::stod(vFields[1], &iUsed);
            // The used length catches trailing text such as "57.02x", and the negated comparison
            // also refuses NaN. The exception lands in the catch below together with those of
            // std::stod, so every bad mass gives the same message.
            if (iUsed != vFields[1].size() || !(dMass > 0.0)) {
                throw std::invalid_argument("");
            }
        } catch (const std::exception&) {
            throw CAssayError(strWhere + ": the mass " + vFields[1] + " is not a positive number");
        }
        const std::string& strName = vFields[0];
        // A name given twice is accepted, and the later mass replaces the earlier one.
        if (strName.size() == 1 && IsStandardResidue(strName[0])) {
            masses.m_adResidue[static_cast<unsigned char>(strName[0])] = dMass;
            abResidueSeen[static_cast<unsigned char>(strName[0])] = true;
        } else if (strName == "Water") {
            masses.m_dWater = dMass;
            bWater = true;
        } else if (strName == "Proton") {
            masses.m_dProton = dMass;
            // The two heavy labels below set no flag because they are optional: a table without
            // them loads, and the members keep their initial values.
            bProton = true;
        } else if (strName == "HeavyLysine") {
            masses.m_dHeavyLysine = dMass;
        } else if (strName == "HeavyArginine") {
            masses.m_dHeavyArginine = dMass;
        } else if (strName == "Carbamidomethyl") {
            masses.m_dCarbamidomethyl = dMass;
            bCarbamidomethyl = true;
        } else {
            throw CAssayError(strWhere + ": unknown name " + strName);
        }
    }
    // The residues are checked in alphabetical order, and the message names the first one missing.
    for (char c : std::string_view("ACDEFGHIKLMNPQRSTVWY")) {
        if (!abResidueSeen[static_cast<unsigned char>(c)]) {
            throw CAssayError(strPath + " holds no mass for the residue " + std::string(1, c));
        }
    }
    if (!bWater || !bProton || !bCarbamidomethyl) {
        throw CAssayError(strPath + " holds no mass for " + (!bWater ? "Water" : !bProton ? "Proton" : "Carbamidomethyl"));
    }
    return masses;
}

CResidueMasses CResidueMasses::Load(const std::string& strPath)
{
    std::ifstream ifs;
    if (!OpenInputFile(ifs, strPath)) {
        throw CAssayError("Cannot open the residue mass table " + strPath);
    }
    return Read(ifs, strPath);
}

// Adds up residues only, without water or proton, so it serves whole peptides and fragments alike.
// The alkylation is added once per C.
double ResidueSum(std::string_view strPeptide, const CResidueMasses& masses, bool bCarbamidomethyl)
{
    double dSum = 0.0;
    for (char c : strPeptide) {
        dSum += masses.Residue(c);
        if (c == 'C' && bCarbamidomethyl) {
            dSum += masses.Carbamidomethyl();
        }
    }
    return dSum;
}

double PrecursorMz(std::string_view strPeptide, const CResidueMasses& masses, bool bCarbamidomethyl, int iCharge)
{
    // Each charge adds one proton before the division: a mass of 1000 with a proton of 1.007 gives
    // (1000 + 2.014) / 2 = 501.007 at charge 2. iCharge must not be 0.
    const double dMass = ResidueSum(strPeptide, masses, bCarbamidomethyl) + masses.Water();
    return (dMass + iCharge * masses.Proton()) / iCharge;
}

// Takes up to iNum y ions from the longest, y(n-1), downwards while they stay above the
// precursor's m/z: for 10 residues and iNum 3 that is y9, y8 and y7. An empty peptide starts at
// length 0 and yields none. The test for length 1 or more ends the loop before the unsigned
// counter can wrap.
std::vector<CTransition> SelectTransitions(std::string_view strPeptide, const CResidueMasses& masses, bool bCarbamidomethyl,
                                           int iCharge, int iNum)
{
    std::vector<CTransition> vTransitions;
    const double dPrecursorMz = PrecursorMz(strPeptide, masses, bCarbamidomethyl, iCharge);
    // A y ion holds the peptide's last residues, the C-terminal water and the proton that charges it.
    for (size_t iLength = strPeptide.size() - (strPeptide.empty() ? 0 : 1);
         iLength >= 1 && static_cast<int>(vTransitions.size()) < iNum; --iLength) {
        const double dMz = ResidueSum(strPeptide.substr(strPeptide.size() - iLength), masses, bCarbamidomethyl) +
                           masses.Water() + masses.Proton();
        // Stopping here is right only because every residue mass is positive, which Read enforces.
        if (dMz <= dPrecursorMz) {
            break; // shorter y ions are lighter still
        }
        CTransition& transition = vTransitions.emplace_back();
        transition.m_iPrecursorCharge = iCharge;
        transition.m_dPrecursorMz = dPrecursorMz;
        transition.m_dProductMz = dMz;
        transition.m_iIonLength = static_cast<int>(iLength);
    }
    return vTransitions;
}

// Writes the alkylation after each C, so ACK becomes AC[+57.021464]K. The tag is fixed text and
// does not follow the Carbamidomethyl mass of the table.
std::string ModifiedSequence(std::string_view strPeptide, bool bCarbamidomethyl)
{
    std::string strModified;
    for (char c : strPeptide) {
        strModified += c;
        if (c == 'C' && bCarbamidomethyl) {
            strModified += "[+57.021464]";
        }
    }
    return strModified;
}
