-- Creates a session with one stereo track: a test impulse, then the plug-in under test.
-- Environment: TSV_SESSION_DIR, TSV_SESSION_NAME, TSV_PLUGIN_URI, TSV_IMPULSE_AT (frame,
-- or "none" for a track without the impulse),
-- TSV_PARAMETERS ("index=value,index=value"), TSV_PRESET (an LV2 preset URI to load
-- first, or empty), TSV_BYPASS ("1": the plug-in is deactivated).
local function say (...) print (...) io.stdout:flush () end
local function fail (text) say ("FAIL: " .. text) io.stdout:flush () os.exit (1) end

AudioEngine:set_backend ("None (Dummy)", "", "")
local dir, name = os.getenv ("TSV_SESSION_DIR"), os.getenv ("TSV_SESSION_NAME")
if not create_session (dir, name, 48000) then fail ("cannot create the session") end

local tracks = Session:new_audio_track (2, 2, nil, 1, "Echo", ARDOUR.PresentationInfo.max_order,
                                        ARDOUR.TrackMode.Normal, true)
if tracks:size () ~= 1 then fail ("no track") end
local route = tracks:front ():to_route ()

local impulse_at = os.getenv ("TSV_IMPULSE_AT") or "24000"
if impulse_at ~= "none" then
	local impulse = ARDOUR.LuaAPI.new_luaproc (Session, "Tessivar Test Impulse")
	if impulse:isnil () then fail ("the test impulse script was not found") end
	ARDOUR.LuaAPI.set_processor_param (impulse, 0, tonumber (impulse_at))
	route:add_processor_by_index (impulse, 0, nil, true)
end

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

-- Let the plug-in run a few cycles (its worker answers, its notifications go out).
for _ = 1, 20 do ARDOUR.LuaAPI.usleep (10000) end
Session:save_state ("", false, false, false, false, false)
say ("block " .. Session:get_block_size ())
close_session ()
