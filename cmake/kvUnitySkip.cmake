# Sources compiled alone in the unity build: their file-local names clash with those of another source of
# the same batch. A source that fails to compile in a batch but compiles alone belongs here (or its clashing
# names get renamed).
set(KV_UNITY_SKIP
  bench/gui/dynamicSqlBench.cpp
  bench/gui/excelExportBench.cpp
  bench/gui/filtersBench.cpp
  bench/gui/gridFloorBench.cpp
  bench/gui/gridMarksBench.cpp
  bench/gui/gridSortBench.cpp
  bench/gui/keysBarsBench.cpp
  src/controls/xfButton.cpp
  src/controls/xfEditControl.cpp
  src/grid/xfSubfileControl.cpp
  src/grid/xfSubfileMenus.cpp
  src/grid/xfSubfileSavedSettings.cpp
  src/grid/xfSubfileSigning.cpp
  src/host/xfKestrav400Request.cpp
  src/host/xfKestrav400Response.cpp
  src/host/xfKestrav400SessionServices.cpp
  src/host/xfPrintBox.cpp
  src/model/FieldValidation.cpp
  src/model/SubfileExport.cpp
  src/model/SubfileGridSettings.cpp
  src/model/xfFormatModel.cpp
  src/model/xfSubfileModelEx.cpp
  src/res/xfTreeBitmaps.cpp
  src/services/xfDefaultsManagmentDialog.cpp
  src/services/xfDefaultsSaveDialog.cpp
  src/services/xfHelpEditDialog.cpp
  src/services/xfHelpPropertiesDialog.cpp
  src/services/xfHelpSearchDialog.cpp
  src/services/xfHlpTmplLst.cpp
  src/services/xfPrintBoxSelectDialog.cpp
  src/services/xfRlkm02ConfirmDialog.cpp
  src/services/xfRlkm02Dialog.cpp
  src/shell/xfButtonsBar.cpp
  src/shell/xfCmdSrvBar.cpp
  src/shell/xfConfigurationDlg.cpp
  src/shell/xfFKeysBar.cpp
  src/shell/xfMainFrameBoxes.cpp
  src/shell/xfMainMenu.cpp
  src/shell/xfOutputControlBar.cpp
  src/view/xfFormatControllerRoll.cpp
  tests/controls/xfBarButtonGuiTest.cpp
  tests/controls/xfFieldLinksGuiIntegrationTest.cpp
  tests/controls/xfFieldViewportGuiTest.cpp
  tests/grid/xfSubfileCommandsGuiTest.cpp
  tests/grid/xfSubfileDocumentsGuiTest.cpp
  tests/grid/xfSubfileDrawingGuiTest.cpp
  tests/grid/xfSubfileExcelExportGuiTest.cpp
  tests/grid/xfSubfileKeysGuiTest.cpp
  tests/grid/xfSubfileMenusGuiTest.cpp
  tests/grid/xfSubfileOptionsGuiTest.cpp
  tests/grid/xfSubfileRowDragGuiTest.cpp
  tests/grid/xfSubfileTimersGuiTest.cpp
  tests/grid/xfSubfileTreeGuiTest.cpp
  tests/host/xfKestrav400ResponseTest.cpp
  tests/host/xfKvCmdTest.cpp
  tests/controls/xfHostTextGuiTest.cpp
  tests/host/xfObjectURLIntegrationTest.cpp
  tests/host/xfQueryProgramIntegrationTest.cpp
  tests/host/xfSubfileRollIntegrationTest.cpp
  tests/model/xfFieldModelTest.cpp
  tests/model/xfFieldValueTest.cpp
  tests/model/xfFormatModelTest.cpp
  tests/services/xfRlkm02AcquireGuiIntegrationTest.cpp
  tests/services/xfRlkm02DialogGuiIntegrationTest.cpp
  tests/services/xfSoftwareNotificationDialogGuiIntegrationTest.cpp
  tests/shell/xfFKeysBarGuiTest.cpp
  tests/shell/xfHelpPageGuiIntegrationTest.cpp
  tests/shell/xfMainFrameBoxesGuiTest.cpp
  tests/view/xfHostPageReferencesGuiTest.cpp
)

# Only the folders this build has (the fuzz build has no user interface and no tests).
get_property(_kv_built_dirs DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
foreach(_file ${KV_UNITY_SKIP})
  if(_file MATCHES "^(tests|bench)/")
    set(_dir ${CMAKE_SOURCE_DIR}/${CMAKE_MATCH_1})
  else()
    get_filename_component(_dir ${CMAKE_SOURCE_DIR}/${_file} DIRECTORY)
  endif()
  if(EXISTS ${CMAKE_SOURCE_DIR}/${_file} AND _dir IN_LIST _kv_built_dirs)
    set_source_files_properties(${CMAKE_SOURCE_DIR}/${_file} DIRECTORY ${_dir}
      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endforeach()
