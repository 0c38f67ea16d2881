ardour {
	["type"]    = "dsp",
	name        = "Tessivar Test Impulse",
	category    = "Utility",
	license     = "MIT",
	author      = "Tessivar tests",
	description = [[Writes one full-scale sample into every channel when the transport rolls past a position.]]
}
function dsp_ioconfig () return { { audio_in = 2, audio_out = 2 } } end
function dsp_params ()
	return { { ["type"] = "input", name = "Position", min = 0, max = 10000000, default = 24000, integer = true } }
end
function dsp_run (ins, outs, n_samples)
	local at = math.floor (CtrlPorts:array ()[1])
	for c = 1, #outs do
		if ins[c] ~= outs[c] then ARDOUR.DSP.copy_vector (outs[c], ins[c], n_samples) end
	end
	if not Session:transport_rolling () then return end
	local start = Session:transport_sample ()
	if at >= start and at < start + n_samples then
		for c = 1, #outs do outs[c]:array ()[at - start + 1] = 1.0 end
	end
end
