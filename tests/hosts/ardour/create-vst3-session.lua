-- Creates a session with one stereo track: a test impulse, then Tessivar's VST3 plug-in,
-- and prints what Ardour sees of the plug-in (its controls and its programs as presets).
-- Environment: TSV_SESSION_DIR, TSV_SESSION_NAME, TSV_IMPULSE_AT (frame),
-- TSV_PARAMETERS ("Name=value,Name=value", by the controls' names), TSV_FACTORY_PRESETS
-- ("Name|Name|...": presets to look for; with TSV_LOAD_PRESET, the one to load, after
-- which the script prints the controls' values and ends without saving).
dofile (os.getenv ("TSV_ARDOUR_LUA_DIR") .. "/session.lua")

local route = tsv_create_track ()
tsv_add_impulse (route, os.getenv ("TSV_IMPULSE_AT") or "24000")

local plugin = ARDOUR.LuaAPI.new_plugin (Session, "Tessivar", ARDOUR.PluginType.VST3, "")
if plugin:isnil () then fail ("the VST3 plug-in was not found") end
if route:add_processor_by_index (plugin, 1, nil, true) ~= 0 then fail ("the plug-in was not added") end
local vst3 = plugin:to_insert ():plugin (0)
say ("class " .. vst3:get_info ().unique_id)

-- Ardour offers the controls a host may show: every parameter but the hidden ones and
-- the program selection.
say ("controls " .. vst3:parameter_count ())
local index_of = {}
for i = 0, vst3:parameter_count () - 1 do
	say ("control " .. i .. " " .. vst3:parameter_label (i))
	index_of[vst3:parameter_label (i)] = i
end
-- The program slots, as Ardour's presets of the plug-in.
local programs = 0
while vst3:preset_by_uri (string.format ("VST3-P:%s:%04d", vst3:get_info ().unique_id, programs)) do
	programs = programs + 1
end
say ("programs " .. programs)
local found = 0
for label in string.gmatch (os.getenv ("TSV_FACTORY_PRESETS") or "", "([^|]+)") do
	if vst3:preset_by_label (label) then found = found + 1 else say ("no preset " .. label) end
end
say ("factory presets " .. found)
local load = os.getenv ("TSV_LOAD_PRESET") or ""
if load ~= "" then
	local record = vst3:preset_by_label (load)
	if not record then fail ("no preset " .. load) end
	if not vst3:load_preset (record) then fail ("the preset did not load") end
	for _ = 1, 20 do ARDOUR.LuaAPI.usleep (10000) end
	for i = 0, vst3:parameter_count () - 1 do
		local value = ARDOUR.LuaAPI.get_processor_param (plugin, i)
		say (string.format ("value %s=%.9g", vst3:parameter_label (i), value))
	end
	close_session ()
	return
end

for label, value in string.gmatch (os.getenv ("TSV_PARAMETERS") or "", "([^=,]+)=([^,]+)") do
	local index = index_of[label]
	if not index then fail ("no control " .. label) end
	if not ARDOUR.LuaAPI.set_processor_param (plugin, index, tonumber (value)) then
		fail ("cannot set " .. label)
	end
end
tsv_save_and_close ()
