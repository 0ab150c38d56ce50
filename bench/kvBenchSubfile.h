#pragma once
// The benchmarks' subfile: the six columns of the shared rows as field models, and the 100,000 rows loaded
// through NewRow, the way an answer's rows reach a subfile.
#include "kvBenchRows.h"
#include "xfFieldModel.h"
#include "xfSubfileModelEx.h"

#include <memory>

namespace kvbench {

inline std::unique_ptr<xfSubfileModelEx> MakeBenchSubfile() {
    auto model = std::make_unique<xfSubfileModelEx>();
    int x = 2;
    for (const Column& c : kRowColumns) {
        auto field = std::make_unique<xfFieldModel>(c.name, c.type);
        field->SetLength(c.length);
        field->SetDecimals(c.decimals);
        field->SetPosX(x);
        field->SetPosY(1);
        field->SetSizeX(c.length);
        x += c.length + 2;
        model->AddFieldModel(std::move(field));
    }
    model->RebuildColumnMap();
    return model;
}

// As the answer decoder fills rows: each value written into the row, which makes no field model for it.
inline void LoadBenchRows(xfSubfileModelEx& model) {
    int n = 0;
    for (const RowValues& v : BenchRows()) {
        xfSubfileRow* row = model.NewRow(++n);
        for (int c = 0; c < kColumns; ++c) {
            row->SetValue(c, v[c], false);
        }
    }
}

// The same rows filled through their field models, as a caller that asks every row for them makes them.
inline void LoadBenchRowsThroughFieldModels(xfSubfileModelEx& model) {
    int n = 0;
    for (const RowValues& v : BenchRows()) {
        xfSubfileRow* row = model.NewRow(++n);
        for (int c = 0; c < kColumns; ++c) {
            row->GetField(c)->SetValue(v[c], false);
        }
    }
}

} // namespace kvbench
