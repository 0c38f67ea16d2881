-- Opens a saved session, prints the plug-in's parameters, then saves it twice, a
-- little more than a second apart (so that anything time-dependent would differ).
-- Environment: TSV_SESSION_DIR, TSV_SESSION_NAME, TSV_PARAMETER_COUNT.
dofile (os.getenv ("TSV_ARDOUR_LUA_DIR") .. "/session.lua")

local plugin = tsv_reopen ()
for i = 0, tonumber (os.getenv ("TSV_PARAMETER_COUNT")) - 1 do
	local value, ok = ARDOUR.LuaAPI.get_processor_param (plugin, i)
	say (string.format ("parameter %d %.9g", i, value))
end
tsv_save_twice_and_close ()
