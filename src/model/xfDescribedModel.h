#pragma once
// A model laid over its description (a field or a record format): the
// model base's geometry, set by keywords and layout, overrides the geometry
// the display file described; a value set before any description also
// fills the description.
#include "xfBaseModel.h"

template <class Description>
class xfDescribedModel : public Description, public xfBaseModel {
public:
    [[nodiscard]] int GetSizeX() const override { return pick(xfBaseModel::GetSizeX(), Description::GetSizeX()); }
    [[nodiscard]] int GetSizeY() const override { return pick(xfBaseModel::GetSizeY(), Description::GetSizeY()); }
    [[nodiscard]] int GetPosX() const override { return pick(xfBaseModel::GetPosX(), Description::GetPosX()); }
    [[nodiscard]] int GetPosY() const override { return pick(xfBaseModel::GetPosY(), Description::GetPosY()); }

    void SetSizeX(int v) override {
        xfBaseModel::SetSizeX(v);
        if (Description::GetSizeX() == 0) {
            Description::SetSizeX(v);
        }
    }
    void SetSizeY(int v) override {
        xfBaseModel::SetSizeY(v);
        if (Description::GetSizeY() == 0) {
            Description::SetSizeY(v);
        }
    }
    void SetPosX(int v) override {
        xfBaseModel::SetPosX(v);
        if (Description::GetPosX() == 0) {
            Description::SetPosX(v);
        }
    }
    void SetPosY(int v) override {
        xfBaseModel::SetPosY(v);
        if (Description::GetPosY() == 0) {
            Description::SetPosY(v);
        }
    }

    // Back to the described geometry.
    void ResetGeometryOverrides() {
        xfBaseModel::SetSizeX(Description::GetSizeX());
        xfBaseModel::SetSizeY(Description::GetSizeY());
        ResetPositionOverrides();
    }
    void ResetPositionOverrides() {
        xfBaseModel::SetPosX(Description::GetPosX());
        xfBaseModel::SetPosY(Description::GetPosY());
    }

protected:
    explicit xfDescribedModel(xfModelKind kind) : xfBaseModel(kind) {}
    xfDescribedModel(const Description& description, xfModelKind kind) : Description(description), xfBaseModel(kind) {}

private:
    static int pick(int override, int described) { return override != 0 ? override : described; }
};
