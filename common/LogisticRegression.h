#pragma once
// L2-regularised logistic regression through LIBLINEAR, the one place that speaks to the library:
// the rows in its sparse form, the labels as +1 and -1, a bias feature of value 1 in every row, and
// the weights read back for the positive class whatever class the library met first.
#include <cstddef>
#include <string>
#include <vector>

// Sparse rows with a binary label. Features are numbered from 0; the bias is added by the trainer.
class CLogisticRows {
public:
    explicit CLogisticRows(int iFeatureNum) : m_iFeatureNum(iFeatureNum) {}

    void Reserve(std::size_t iRowNum, std::size_t iValueNum);
    // A value of the row being built; values of 0 need not be given.
    void AddValue(int iFeature, double dValue) { m_vValues.push_back({iFeature, dValue}); }
    // Ends the row being built with its class.
    void EndRow(bool bPositive);

    int FeatureNum() const { return m_iFeatureNum; }
    std::size_t RowNum() const { return m_vPositive.size(); }

private:
    friend class CLogisticTrainer;
    struct CValue {
        int m_iFeature;
        double m_dValue;
    };
    int m_iFeatureNum = 0;
    std::vector<CValue> m_vValues;
    std::vector<std::size_t> m_vRowEnd;
    std::vector<unsigned char> m_vPositive;
};

class CLogisticSettings {
public:
    // The cost C of the loss against the regularisation 0.5 |w|^2 (the bias included).
    double m_dCost = 1.0;
    // LIBLINEAR's stopping tolerance.
    double m_dTolerance = 0.01;
};

// The fitted model: the log-odds of the positive class are dBias + sum of vWeights[j] x value j.
class CLogisticWeights {
public:
    std::vector<double> m_vWeights;
    double m_dBias = 0.0;
};

// Minimises 0.5 |w|^2 + 0.5 b^2 + C * sum log(1 + exp(-y (w.x + b))), y = +1 for a positive row and
// -1 for the others. False with a reason when LIBLINEAR refuses the problem or cannot train.
// Memory that cannot be had ends in std::bad_alloc, never inside the library.
bool TrainLogisticRegression(const CLogisticRows& rows, const CLogisticSettings& settings, CLogisticWeights& weights,
                             std::string& strError);
