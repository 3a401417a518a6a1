/*
 * Fits each result grid column to its field, feeding current width, hidden state, numeric flag and
 * size to logic::adjustedColumnWidth. Grid column and field share one index; without an active
 * data set nothing changes.
 */
#include "ui/formquillon.h"

#include "ui/datasource.h"
#include "ui/logic/columnwidths.h"

#include "dal/dataset.h"

#include <QTableView>

void TFormQuillon::AdjustGridColumnWidths()
{
    dal::DataSet *dataSet = DataSource->dataSet();
    if (!dataSet || !dataSet->isActive())
        return;
    const dal::FieldList &fields = dataSet->fields();
    for (int column = 0; column < int(fields.size()); ++column) {
        const dal::FieldInfo &field = fields.at(column);
        DBGrid->setColumnWidth(column, logic::adjustedColumnWidth(DBGrid->columnWidth(column), DBGrid->isColumnHidden(column),
                                                                  field.isNumeric(), field.size));
    }
}
