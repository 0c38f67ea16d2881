-- Opens a saved session with Tessivar's VST3 plug-in, prints its controls' values
-- ("value LABEL VALUE"), then saves it twice, a little more than a second apart.
-- Environment: TSV_SESSION_DIR, TSV_SESSION_NAME.
dofile (os.getenv ("TSV_ARDOUR_LUA_DIR") .. "/session.lua")

local plugin = tsv_reopen ()
local vst3 = plugin:to_insert ():plugin (0)
for i = 0, vst3:parameter_count () - 1 do
	local value, ok = ARDOUR.LuaAPI.get_processor_param (plugin, i)
	say (string.format ("value %s=%.9g", vst3:parameter_label (i), value))
end
tsv_save_twice_and_close ()
