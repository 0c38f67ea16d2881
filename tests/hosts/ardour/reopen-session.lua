-- Opens a saved session, prints the plug-in's parameters, then saves it twice, a
-- little more than a second apart (so that anything time-dependent would differ).
-- Environment: TSV_SESSION_DIR, TSV_SESSION_NAME, TSV_PARAMETER_COUNT.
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
for i = 0, tonumber (os.getenv ("TSV_PARAMETER_COUNT")) - 1 do
	local value, ok = ARDOUR.LuaAPI.get_processor_param (plugin, i)
	say (string.format ("parameter %d %.9g", i, value))
end
for _ = 1, 30 do ARDOUR.LuaAPI.usleep (10000) end
Session:save_state ("", false, false, false, false, false)
ARDOUR.LuaAPI.usleep (1100000)
Session:save_state ("", false, false, false, false, false)
say ("saved twice")
close_session ()
