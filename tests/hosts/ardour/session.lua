-- What the session scripts share: output, failing, making and reopening the test
-- session, saving it. Loaded by each script from TSV_ARDOUR_LUA_DIR (lib/ardour.sh).
-- Environment: TSV_SESSION_DIR, TSV_SESSION_NAME.

function say (...) print (...) io.stdout:flush () end
function fail (text) say ("FAIL: " .. text) os.exit (1) end

-- A new session with one stereo track; returns the track's route.
function tsv_create_track ()
	AudioEngine:set_backend ("None (Dummy)", "", "")
	local dir, name = os.getenv ("TSV_SESSION_DIR"), os.getenv ("TSV_SESSION_NAME")
	if not create_session (dir, name, 48000) then fail ("cannot create the session") end
	local tracks = Session:new_audio_track (2, 2, nil, 1, "Echo", ARDOUR.PresentationInfo.max_order,
	                                        ARDOUR.TrackMode.Normal, true)
	if tracks:size () ~= 1 then fail ("no track") end
	return tracks:front ():to_route ()
end

-- The test impulse at FRAME, first on the route.
function tsv_add_impulse (route, frame)
	local impulse = ARDOUR.LuaAPI.new_luaproc (Session, "Tessivar Test Impulse")
	if impulse:isnil () then fail ("the test impulse script was not found") end
	ARDOUR.LuaAPI.set_processor_param (impulse, 0, tonumber (frame))
	route:add_processor_by_index (impulse, 0, nil, true)
end

-- Lets the plug-in run a few cycles (its worker answers, its notifications go out),
-- saves the session, prints Ardour's block length and closes.
function tsv_save_and_close ()
	for _ = 1, 20 do ARDOUR.LuaAPI.usleep (10000) end
	Session:save_state ("", false, false, false, false, false)
	say ("block " .. Session:get_block_size ())
	close_session ()
end

-- Opens the saved session; returns its Tessivar processor.
function tsv_reopen ()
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
	return plugin
end

-- Saves the session twice, a little more than a second apart (so that anything
-- time-dependent would differ), and closes it.
function tsv_save_twice_and_close ()
	for _ = 1, 30 do ARDOUR.LuaAPI.usleep (10000) end
	Session:save_state ("", false, false, false, false, false)
	ARDOUR.LuaAPI.usleep (1100000)
	Session:save_state ("", false, false, false, false, false)
	say ("saved twice")
	close_session ()
end
