#pragma once
// The grid tests' setting: an environment of their own in a scratch folder (so the grid settings file
// lands in its Xml folder), a master format of library KVLIB, and subfile records read from data/.
#include "kvFormatTree.h"
#include "kvTestSupport.h"
#include "xfFileHelpers.h"
#include "xfSubfileModelEx.h"
#include "za400EnvironmentControl.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kvtest {

class GridFixture : public ::testing::Test {
protected:
    void SetUp() override {
        xfSetEnvironment(&env);
        env.SetHost(L"srv:4400");
        env.SetUser(L"ROSSI");
        xml = xfToPath(env.GetXmlDirectory());
        ASSERT_FALSE(xml.empty());
        master.SetName(L"MSTFMT");
        master.GetHeader().displayFileLibrary = L"KVLIB";
    }
    void TearDown() override { xfSetEnvironment(nullptr); }

    // The record's fields as columns of the subfile, as the display-file loader adds them; with master
    // the subfile belongs to the master format and so has a settings file.
    void Load(xfSubfileModelEx& m, const char* record, const wchar_t* name = L"SFL01",
              bool withMaster = true) {
        DisplayFileFixture file(record);
        m.SetName(name);
        for (xmlNodePtr n = file.Root()->children; n != nullptr; n = n->next) {
            if (xfXmlIsElement(n, "COMP")) {
                m.AddFieldModel(xfFieldModel::CreateFromElement(n, &m));
            }
        }
        m.RebuildColumnMap();
        if (withMaster) {
            m.SetMasterFormat(&master);
        }
    }
    void Keyword(xfSubfileModelEx& m, int id, const std::wstring& value) {
        m.AddAttribute(std::make_unique<xfAttribute>(id, value));
    }

    ScratchFolder scratch;
    za400EnvironmentControl env;
    std::filesystem::path xml;
    xfFormatModel master;
};

} // namespace kvtest
