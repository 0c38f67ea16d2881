-- Creates a session with one stereo track: a test impulse, then the plug-in under test.
-- Environment: TSV_SESSION_DIR, TSV_SESSION_NAME, TSV_PLUGIN_URI, TSV_IMPULSE_AT (frame,
-- or "none" for a track without the impulse),
-- TSV_PARAMETERS ("index=value,index=value"), TSV_PRESET (an LV2 preset URI to load
-- first, or empty), TSV_BYPASS ("1": the plug-in is deactivated).
dofile (os.getenv ("TSV_ARDOUR_LUA_DIR") .. "/session.lua")

local route = tsv_create_track ()

local impulse_at = os.getenv ("TSV_IMPULSE_AT") or "24000"
if impulse_at ~= "none" then tsv_add_impulse (route, impulse_at) end

-- "none": the track holds the impulse only (a control for the exporter's own faults).
local uri = os.getenv ("TSV_PLUGIN_URI")
local plugin = ARDOUR.LuaAPI.nil_proc ()
if uri ~= "none" then
	plugin = ARDOUR.LuaAPI.new_plugin (Session, uri, ARDOUR.PluginType.LV2, "")
	if plugin:isnil () then fail ("the plug-in was not found: " .. uri) end
	local at = impulse_at ~= "none" and 1 or 0  -- pre-fader, after the impulse
	if route:add_processor_by_index (plugin, at, nil, true) ~= 0 then fail ("the plug-in was not added") end
end

local preset = os.getenv ("TSV_PRESET") or ""
if preset ~= "" and not plugin:isnil () then
	local lv2 = plugin:to_insert ():plugin (0)
	local record = lv2:preset_by_uri (preset)
	if not record or record.uri ~= preset then fail ("preset not found: " .. preset) end
	if not lv2:load_preset (record) then fail ("the preset did not load") end
end
for index, value in string.gmatch (os.getenv ("TSV_PARAMETERS") or "", "(%d+)=([^,]+)") do
	if not ARDOUR.LuaAPI.set_processor_param (plugin, tonumber (index), tonumber (value)) then
		fail ("cannot set parameter " .. index)
	end
end
if os.getenv ("TSV_BYPASS") == "1" and not plugin:isnil () then plugin:deactivate () end

tsv_save_and_close ()
