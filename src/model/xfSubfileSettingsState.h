#pragma once
// Two flags of a subfile model about its saved settings, kept beside the model: the settings are pending
// once the host loaded the subfile afresh (the grid then takes the user's setting, or the default one, and
// clears the flag), and settings of another kind may be in force, which the grid then leaves alone.
// The model's destruction forgets both.
class xfSubfileModel;

[[nodiscard]] int xfIsSflSettingsPending(const xfSubfileModel& model);
void xfSetSflSettingsPending(const xfSubfileModel& model, int pending);
[[nodiscard]] int xfHasOtherSflSettings(const xfSubfileModel& model);
void xfSetOtherSflSettings(const xfSubfileModel& model, int other);
// The model goes: its flags with it.
void xfForgetSflSettingsState(const xfSubfileModel& model);
