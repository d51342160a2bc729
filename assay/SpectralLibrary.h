#pragma once
// A spectral library's fragment intensities, for choosing the transitions of a targeted assay by what
// the instrument measured (or a predictor learnt) rather than by a rule of thumb. Reads the TSV assay
// libraries that OpenSWATH and DIA-NN write (one row per transition), NIST .msp files (annotated
// peaks) and EncyclopeDIA's DLIB (SQLite; peaks without annotations, matched to b and y ions here). Precursors are keyed by
// their peptide in one canonical notation and their charge, so that libraries written in any of the usual modification
// notations meet the panel's peptides.
#include <istream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CResidueMasses;

// One fragment ion of a library spectrum: b or y, its number, charge, m/z and intensity. Ions with a
// neutral loss or an isotope peak are not kept.
class CLibraryIon {
public:
    char m_cType = 'y';
    int m_iNumber = 0;
    int m_iCharge = 1;
    double m_dMz = 0.0;
    double m_dIntensity = 0.0;
};

// The peptide in canonical notation: residues upper case, "C[CAM]" for a carbamidomethylated C,
// any other modification as "[text]" after its residue (or before the first for a terminal one),
// so that it meets no panel peptide. Reads "C(UniMod:4)", "C[+57.021]", "C[160]",
// "C(Carbamidomethyl)", "C[Carbamidomethyl (C)]" and leading/trailing "_". False for an empty or
// unbalanced sequence.
bool CanonicalPeptide(std::string_view strModified, std::string& strCanonical);
// The canonical form of a plain panel peptide, every C carbamidomethylated when asked.
std::string CanonicalPeptide(std::string_view strPlain, bool bCarbamidomethyl);

class CSpectralLibrary {
public:
    // Reads a .msp or .dlib file (by its name's ending) or a TSV assay library; throws CAssayError
    // naming the file and line of what cannot be read. A DLIB's peaks are annotated with the masses.
    static CSpectralLibrary Load(const std::string& strPath, const CResidueMasses& masses);
    void ReadTsv(std::istream& is, const std::string& strPath);
    void ReadMsp(std::istream& is, const std::string& strPath);
    // The "entries" table of a DLIB: each spectrum's peaks (zlib-packed big-endian doubles and
    // floats) matched to the singly and doubly charged b and y ions of its peptide within 0.02 Da or
    // 20 ppm, each ion keeping its tallest peak. Entries with modifications other than
    // carbamidomethyl C cannot meet a panel peptide and are skipped.
    void ReadDlib(const std::string& strPath, const CResidueMasses& masses);

    // The ions of the precursor (canonical peptide, charge), most intense first; nullptr when the
    // library does not hold it.
    const std::vector<CLibraryIon>* Find(const std::string& strCanonical, int iCharge) const;
    std::size_t PrecursorNum() const { return m_mapIons.size(); }
    bool Empty() const { return m_mapIons.empty(); }

private:
    // A precursor read twice (a second spectrum, a second row group) keeps its first spectrum's ions.
    void AddPrecursor(const std::string& strKey, std::vector<CLibraryIon> vIons);
    std::unordered_map<std::string, std::vector<CLibraryIon>> m_mapIons;
};
