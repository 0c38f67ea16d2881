#include "lv2/WorkerJobs.h"

#include <exception>
#include <new>

#include "lv2/FactoryPresetJob.h"
#include "lv2/JobFiles.h"

namespace tsv::lv2 {

// Worker.
LV2_Worker_Status WorkerJobs::work(LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle,
                                   std::uint32_t size, const void* data) {
    JobView job;
    if (!WorkerJob::decode(data, size, job)) {
        control_.log().error("ignored a malformed worker request");
        return LV2_WORKER_ERR_UNKNOWN;
    }
    if (job.header.kind == JobKind::WriteOrderChangeLines) {
        control_.order_lines_taken();
        control_.write_order_lines();
        return LV2_WORKER_SUCCESS;
    }
    if (job.header.kind == JobKind::LogMessage) {
        control_.log().warning(std::string(job.text).c_str());
        return LV2_WORKER_SUCCESS;
    }
    JobResult result;
    result.kind = job.header.kind;
    result.channel = job.header.channel;
    result.id = job.header.id;
    // What escapes a job is answered as its failure, so that the editor hears of it.
    try {
        run_job(job, result);
    } catch (const std::bad_alloc&) {
        result.ok = 0;
        WorkerJob::set_text(result, "The request failed: out of memory.");
    } catch (const std::exception& e) {
        result.ok = 0;
        WorkerJob::set_text(result, std::string("The request failed: ") + e.what());
    }
    if (result.text[0]) {
        if (result.ok) control_.log().note(result.text);
        else control_.log().error(result.text);
    }
    return respond(handle, sizeof result, &result);
}

// Worker.
void WorkerJobs::run_job(const JobView& job, JobResult& result) {
    std::string data;
    FactoryPresetJob factory;
    Outcome outcome = job.header.kind == JobKind::LoadFactoryPreset ? factory.read(bundle_dir_, job.header.preset)
                                                                    : JobFiles::read_input(job, data);
    if (outcome.ok) {
        const auto lock = control_.lock();
        std::uint32_t bitmaps = 0;
        outcome = run_locked(job, data, factory, bitmaps);
        WorkerJob::set_text(result, outcome.message);
        // A program whose bitmap failed plays its values still: its images are sent.
        if (bitmaps && (outcome.ok || job.header.kind == JobKind::SelectProgram)) {
            const std::string failure = control_.publish_pngs(bitmaps);
            if (!failure.empty() && !result.text[0]) WorkerJob::set_text(result, failure);
        }
    }
    const bool saves = job.header.kind == JobKind::SaveBitmap || job.header.kind == JobKind::ExportBank;
    if (outcome.ok && saves) outcome = JobFiles::write_output(job, data);
    result.ok = outcome.ok ? 1 : 0;
    if (!outcome.ok || !outcome.message.empty()) WorkerJob::set_text(result, outcome.message);
}

// Worker, under the control lock.
Outcome WorkerJobs::run_locked(const JobView& job, std::string& data, FactoryPresetJob& factory,
                               std::uint32_t& bitmaps) {
    ComponentBridge& component = control_.component();
    const JobHeader& header = job.header;
    const std::string text(job.text);
    switch (header.kind) {
        case JobKind::LoadBitmap:
            bitmaps = bitmap_of(header.channel);
            return component.install_bitmap(header.channel, data, text);
        case JobKind::BitmapOperation:
            bitmaps = bitmap_of(header.channel);
            return component.bitmap_operation(header.channel, header.operation);
        case JobKind::SaveBitmap:
            return component.bitmap_png(header.channel, data);
        case JobKind::ExportBank:
            return component.export_text(data);
        case JobKind::ImportBank: {
            float values[kParameterCount];
            const Outcome outcome = component.import_text(data, text, values);
            bitmaps = kBothBitmaps;
            // The import fills the slots; slot 0 becomes the current program and its
            // values play, handed over as a program's are, but the filters go on from
            // where they are: an import changes the slots, it chooses no program.
            if (outcome.ok) {
                control_.set_current_program(0);
                control_.hand_over_values(values, plugin::ValuesToApply::Program::None);
                control_.publish_notices(Notice::Values | Notice::Program | Notice::Names);
            }
            return outcome;
        }
        case JobKind::SendCurrentState:
            bitmaps = header.bitmaps & kBothBitmaps;
            if (header.notices != 0) control_.publish_notices(header.notices);
            return done();
        case JobKind::SelectProgram: {
            float values[kParameterCount];
            const Outcome outcome = component.select_program(header.slot, values);
            // A slot whose bitmap failed has its values applied too.
            if (header.slot >= 0 && header.slot < static_cast<int>(kProgramCount)) {
                control_.set_current_program(header.slot);
                bitmaps = kBothBitmaps;
                control_.hand_over_values(values);
                control_.publish_notices(Notice::Values | Notice::Program);
            }
            return outcome;
        }
        case JobKind::RenameProgram: {
            const Outcome outcome = component.rename_program(header.slot, text);
            if (outcome.ok) control_.publish_notices(static_cast<std::uint32_t>(Notice::Names));
            return outcome;
        }
        case JobKind::StoreProgram: {
            const Outcome outcome = component.store_program(header.slot);
            if (outcome.ok) {
                control_.set_current_program(header.slot);
                control_.publish_notices(Notice::Program | Notice::Names);
            }
            return outcome;
        }
        case JobKind::LoadFactoryPreset: {
            // As a program selection, but from the factory bank; the current program
            // stays and takes the preset's name, the other slots stay.
            float values[kParameterCount];
            const Outcome outcome = component.apply_factory_preset(factory, values);
            if (outcome.ok) {
                bitmaps = kBothBitmaps;
                // The preset's values as read (its scan positions too, as a host's preset
                // sets them), not as the effect holds them once a render has copied the
                // component's parameters into it again.
                control_.hand_over_values(values);
                // The slot the editor's Program box shows is named after what plays.
                component.rename_program(control_.current_program(), factory.name());
                control_.publish_notices(Notice::Values | Notice::Names);
            }
            return outcome;
        }
        case JobKind::LogMessage:
        case JobKind::WriteOrderChangeLines:
            break;
    }
    return done();
}

}  // namespace tsv::lv2
