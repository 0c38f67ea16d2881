-- Opens a saved session with Tessivar's VST3 plug-in, prints its controls' values
-- ("value LABEL VALUE"), then saves it twice, a little more than a second apart.
-- Environment: TSV_SESSION_DIR, TSV_SESSION_NAME.
local function say (...) print (...) io.stdout:flush () end
local function fail (text) say ("FAIL: " .. text) os.exit (1) end

AudioEngine:set_backend ("None (Dummy)", "", "")
if not load_session (os.getenv ("TSV_SESSION_DIR"), os.getenv ("TSV_SESSION_NAME")) then
	fail ("cannot load the session")
end
local plugin = nil
for route in Session:get_routes ():iter () do
	local i = 0
	while true do
		local p = route:nth_plugin (i)
		if p:isnil () then break end
		if p:name () == "Tessivar" then plugin = p end
		i = i + 1
	end
end
if not plugin then fail ("no Tessivar in the reopened session") end
local vst3 = plugin:to_insert ():plugin (0)
for i = 0, vst3:parameter_count () - 1 do
	local value, ok = ARDOUR.LuaAPI.get_processor_param (plugin, i)
	say (string.format ("value %s=%.9g", vst3:parameter_label (i), value))
end
for _ = 1, 30 do ARDOUR.LuaAPI.usleep (10000) end
Session:save_state ("", false, false, false, false, false)
ARDOUR.LuaAPI.usleep (1100000)
Session:save_state ("", false, false, false, false, false)
say ("saved twice")
close_session ()
